/*
 * Turns a caught exception into user text by rethrowing it, which needs a non-null pointer, and
 * matching its type; a runtime_error without a message falls through to the fallback string.
 */
#include "framework/Exceptions.h"

#include <new>
#include <stdexcept>
#include <utility>

#include "framework/AfxIds.h"
#include "framework/StringTable.h"

std::string AfxExceptionMessage(std::exception_ptr e, UINT nFallbackID) {
    try {
        std::rethrow_exception(std::move(e));
    } catch (const std::bad_alloc&) {
        return AfxLoadString(AFX_IDS_MEMORY_EXCEPTION);
    } catch (const std::runtime_error& ex) {
        // Our own failures carry a message meant for the user.
        if (ex.what() && *ex.what())
            return ex.what();
    } catch (...) {
    }
    return AfxLoadString(nFallbackID);
}
