// Scope-exit ownership of a library object: the one holder every function uses for what it must
// release on every path out, whatever the object's release function.
#ifndef DOC_SCOPE_H
#define DOC_SCOPE_H

// Holds `ptr` until the end of the scope and then calls `release(ptr)` unless it is null or was
// taken back with take(). Neither copied nor moved, so exactly one holder releases an object.
template <typename T, auto release> class Held {
  public:
    explicit Held(T *ptr = nullptr) : ptr(ptr) {}
    ~Held()
    {
        if (ptr)
            release(ptr);
    }
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;

    T *get() const { return ptr; }
    explicit operator bool() const { return ptr != nullptr; }
    // Gives up ownership: the caller keeps the object.
    T *take()
    {
        T *kept = ptr;
        ptr = nullptr;
        return kept;
    }
    // Releases what it holds and holds `fresh` instead.
    void reset(T *fresh)
    {
        if (ptr && ptr != fresh)
            release(ptr);
        ptr = fresh;
    }

  private:
    T *ptr;
};

#endif
