/*
 * Turns a caught exception into the type name and text a crash report carries, demangling the type
 * name through the C++ ABI where it can.
 */
#include "core/services/CrashReporter.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace app {
namespace {

QString demangled(const std::type_info* type) {
    if (!type) {
        return QStringLiteral("unknown");
    }
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter; on failure status
    // is non-zero and the mangled name is used instead.
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status),
                                                     &std::free);
    return QString::fromUtf8(status == 0 && name ? name.get() : type->name());
}

}  // namespace

CapturedError CapturedError::from(const std::exception_ptr& error, QString stackTrace) {
    CapturedError captured;
    captured.stackTrace = std::move(stackTrace);
    if (!error) {
        captured.type = QStringLiteral("unknown");
        captured.value = QStringLiteral("no error");
        return captured;
    }
    try {
        // Rethrowing is the only way to look inside an exception_ptr; typeid on the std::exception
        // reference gives the dynamic type.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        captured.type = demangled(&typeid(e));
        captured.value = QString::fromUtf8(e.what());
    } catch (...) {
        captured.type = demangled(abi::__cxa_current_exception_type());
        captured.value = QStringLiteral("unknown error");
    }
    return captured;
}

}  // namespace app
