#pragma once

#include <QString>

namespace scrivane {

// A shared library loaded the first time something needs it instead of
// with every process that links Scrivane's code: a short-lived process
// (the thumbnailer above all, where start-up is most of the run) then maps
// and binds only what its drawing uses.  Once loaded, a library stays so
// for the rest of the process, whatever becomes of this object: some
// (glib's type system, through poppler) do not survive being unloaded.
class LoadedLibrary {
public:
    // `soname` as the run-time loader knows it, e.g. "libhyphen.so.0".
    explicit LoadedLibrary(const char *soname);

    bool isLoaded() const { return m_handle != nullptr; }
    // Why the library, or the last function asked for, could not be had.
    const QString &failure() const { return m_failure; }

    // Sets `function` to the library's function `name`; false, with
    // failure() saying why, when the library was not loaded or lacks it.
    template <class Function> bool resolve(Function *&function, const char *name)
    {
        function = reinterpret_cast<Function *>(symbol(name));
        return function != nullptr;
    }

    // A `Table` of the library's functions, made the first time it is
    // asked for and kept for the process: `fill(library, table)` resolves
    // them and answers whether all were found.  Null where they were not,
    // `unavailable` and the reason then said once on the log.  One table
    // is kept per `Table` and `Fill` type: each library's table has a type
    // and a lambda of its own.
    template <class Table, class Fill>
    static const Table *functions(const char *soname, const char *unavailable, const Fill &fill)
    {
        static const Table *const loaded = [&]() -> const Table * {
            static Table table;
            LoadedLibrary library(soname);
            if (fill(library, table))
                return &table;
            library.warn(unavailable);
            return nullptr;
        }();
        return loaded;
    }

private:
    void *symbol(const char *name);
    void warn(const char *unavailable) const;

    const char *m_soname;
    void *m_handle = nullptr;
    QString m_failure;
};

} // namespace scrivane
