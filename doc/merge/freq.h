// Frequency entries: a frequency or a sweep with its dwell and optional attributes.
#ifndef DOC_FREQ_H
#define DOC_FREQ_H

struct Freq;

// Releases one parsed entry; the object manager calls it for every cached entry.
void freq_free(Freq *freq);

#endif
