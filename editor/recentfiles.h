// The chains opened or saved last, newest first, kept with QSettings in the user's configuration
// folder so that every window and every later start of Catenix offers them under File > Open
// Recent.
#ifndef CATENIX_RECENTFILES_H
#define CATENIX_RECENTFILES_H

#include <QMenu>
#include <QStringList>

namespace recent {

inline constexpr int limit = 10;

QStringList files();
// Puts the file first (as an absolute path), dropping an older mention and the oldest past ten.
void add(const QString &file);
void remove(const QString &file);
void clear();

} // namespace recent

// The Open Recent menu, filled anew each time it opens. A file that no longer exists is greyed,
// but can still be chosen: choosing it removes it from the list.
class RecentMenu : public QMenu {
    Q_OBJECT

  public:
    explicit RecentMenu(QWidget *parent = nullptr);
    void fill();

  signals:
    void chosen(const QString &file);

  protected:
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;
};

#endif
