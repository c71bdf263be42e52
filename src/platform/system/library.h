#pragma once
#include <QString>

namespace platform {

// A shared library loaded from its full path (no search path is consulted)
// and its exports resolved by name. The library is unloaded by unload() or
// when the object goes. errorString() says in Chinese what failed and what to
// do; the loader's own text goes to the log (category korvanta.library).
class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary &) = delete;
    SharedLibrary &operator=(const SharedLibrary &) = delete;

    // Loads the library; a relative path is refused. On failure errorString()
    // tells why. Loading again first unloads what was loaded.
    bool load(const QString &fullPath);
    bool isLoaded() const { return m_handle != nullptr; }

    // The address of an export, or nullptr (with errorString()) when the
    // library is not loaded or has no such export.
    void *resolve(const char *name);
    template <class Function>
    Function function(const char *name)
    {
        return reinterpret_cast<Function>(resolve(name));
    }

    // Lets go of the library; false (with errorString()) when that fails.
    // Its code stays in memory until the program ends (objects it made may
    // still be in use), so loading it again finds the same library.
    bool unload();

    QString errorString() const { return m_error; }
    QString fileName() const { return m_path; }

private:
    void *m_handle = nullptr;
    QString m_path;
    QString m_error;
};

} // namespace platform
