// Test seam for the safe save: makes the n-th creation of a temporary, write, flush, fsync, keeping
// of permissions, close, rename or folder sync of a save fail, so tests can prove that every
// failure leaves the target whole. Release builds compile it away.
#ifndef DOC_FAULTINJECT_H
#define DOC_FAULTINJECT_H

enum FaultKind {
    FAULT_CREATE,
    FAULT_WRITE,
    FAULT_FLUSH,
    FAULT_FSYNC,
    FAULT_PERMS,
    FAULT_CLOSE,
    FAULT_RENAME,
    FAULT_DIRSYNC,
    FAULT_KINDS
};

#ifdef DOC_TESTING
// Counts one operation of `kind`; 1 (with errno set to EIO) when this is the one that must fail.
int fault_hit(FaultKind kind);
// The n-th operation of `kind` from now (1 = the next one) fails; 0 turns failures off.
void fault_fail_at(FaultKind kind, long n);
// Operations of `kind` since the counters were last reset.
long fault_count(FaultKind kind);
// Clears every counter and every pending failure.
void fault_reset(void);
#else
constexpr int fault_hit(FaultKind) { return 0; }
#endif

#endif
