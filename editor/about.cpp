// The About box: a fixed-size tool window over its main window, closed with Escape; closing it
// tells the window that it has none.
#include "about.h"

#include "app.h"
#include "form1.h"
#include "icon.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

About::About(Form1 *owner)
    : QWidget(owner,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      form1(owner)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About"));
    setWindowIcon(appIcon());
    setFixedSize(417, 148);

    pictureBox1 = new QLabel(this);
    pictureBox1->setFixedSize(128, 128);
    pictureBox1->setPixmap(logoPixmap());

    label1 = new QLabel(QStringLiteral("Linkora"), this);
    QFont large = label1->font();
    large.setPointSizeF(large.pointSizeF() * 2.2);
    large.setBold(true);
    label1->setFont(large);

    versionLabel = new QLabel(QStringLiteral("Version"), this);
    // Loaded: the label gains the version after its own text.
    versionLabel->setText(versionLabel->text() + QLatin1Char(' ') +
                          QString::fromLatin1(app::version));

    auto *text = new QVBoxLayout();
    text->addStretch();
    text->addWidget(label1);
    text->addWidget(versionLabel);
    text->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(20);
    layout->addWidget(pictureBox1, 0, Qt::AlignTop);
    layout->addLayout(text, 1);
}

void About::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void About::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (form1)
        form1->aboutClosed();
}
