/* Symbol visibility for the library's exported interfaces. */
#ifndef DOC_EXPORT_H
#define DOC_EXPORT_H

#ifndef DOC_API
#if defined(DOC_BUILDING)
#define DOC_API __attribute__((visibility("default")))
#else
#define DOC_API
#endif
#endif

#endif
