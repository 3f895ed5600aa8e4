// Where diagnostic dumps of objects go.
#pragma once

#include <ostream>
#include <string_view>

// Keeps a reference to the stream rather than a copy, so the stream must outlive the context;
// insertions return the context for chaining.
class CDumpContext {
public:
    explicit CDumpContext(std::ostream& os) : m_os(os) {}
    CDumpContext& operator<<(std::string_view s) {
        m_os << s;
        return *this;
    }
    CDumpContext& operator<<(long long n) {
        m_os << n;
        return *this;
    }

private:
    std::ostream& m_os;
};
