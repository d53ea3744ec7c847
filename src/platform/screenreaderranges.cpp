// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "screenreaderranges.h"

#include "textranges.h"

#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <dbus/dbus.h>
#include <dlfcn.h>
#include <mutex>
#include <vector>

// The bridge's loops over a caller's range (screenreaderranges.h), in every
// Qt 6 checked; on a Qt that bounds them, this file has nothing left to do.
#define DIAPASON_BOUND_BRIDGE_RANGES (QT_VERSION < QT_VERSION_CHECK(7, 0, 0))

namespace diapason {

namespace {

// The longest text a box has held, in UTF-16 units. Written on the window's
// thread, read on QtDBus's, where the messages are filtered.
std::atomic<int> g_longest{0};

// AT-SPI's own names, the protocol's: the calls that Qt's bridge runs over.
constexpr const char* kText = "org.a11y.atspi.Text";
constexpr const char* kEditableText = "org.a11y.atspi.EditableText";

// A call as it came, but for its arguments: same sender, serial (which the
// reply names), destination, object, flags.
DBusMessage* sameCall(DBusMessage* message)
{
    DBusMessage* call = dbus_message_new_method_call(
        dbus_message_get_destination(message), dbus_message_get_path(message),
        dbus_message_get_interface(message), dbus_message_get_member(message));
    if (call == nullptr) {
        return nullptr;
    }
    if (!dbus_message_set_sender(call, dbus_message_get_sender(message))) {
        dbus_message_unref(call);
        return nullptr;
    }
    dbus_message_set_serial(call, dbus_message_get_serial(message));
    dbus_message_set_no_reply(call, dbus_message_get_no_reply(message));
    dbus_message_set_auto_start(call, dbus_message_get_auto_start(message));
    dbus_message_set_allow_interactive_authorization(
        call, dbus_message_get_allow_interactive_authorization(message));
    return call;
}

DBusMessage* boundedRangeExtents(DBusMessage* message)
{
    dbus_int32_t start = 0;
    dbus_int32_t end = 0;
    dbus_uint32_t coordinates = 0;
    if (!dbus_message_get_args(message, nullptr, DBUS_TYPE_INT32, &start, DBUS_TYPE_INT32, &end,
                               DBUS_TYPE_UINT32, &coordinates, DBUS_TYPE_INVALID)) {
        return nullptr;
    }
    const TextRange asked{start, end};
    const TextRange bounded = boundedExtentsRange(asked, g_longest.load());
    if (bounded == asked) {
        return nullptr;
    }
    DBusMessage* call = sameCall(message);
    if (call != nullptr && !dbus_message_append_args(
                               call, DBUS_TYPE_INT32, &bounded.start, DBUS_TYPE_INT32, &bounded.end,
                               DBUS_TYPE_UINT32, &coordinates, DBUS_TYPE_INVALID)) {
        dbus_message_unref(call);
        return nullptr;
    }
    return call;
}

DBusMessage* boundedInsertion(DBusMessage* message)
{
    dbus_int32_t position = 0;
    const char* text = nullptr;
    dbus_int32_t length = 0;
    if (!dbus_message_get_args(message, nullptr, DBUS_TYPE_INT32, &position, DBUS_TYPE_STRING,
                               &text, DBUS_TYPE_INT32, &length, DBUS_TYPE_INVALID)) {
        return nullptr;
    }
    const dbus_int32_t bounded = boundedInsertLength(length, text);
    if (bounded == length) {
        return nullptr;
    }
    DBusMessage* call = sameCall(message);
    if (call != nullptr &&
        !dbus_message_append_args(call, DBUS_TYPE_INT32, &position, DBUS_TYPE_STRING, &text,
                                  DBUS_TYPE_INT32, &bounded, DBUS_TYPE_INVALID)) {
        dbus_message_unref(call);
        return nullptr;
    }
    return call;
}

bool is(const char* name, const char* wanted)
{
    return name != nullptr && std::strcmp(name, wanted) == 0;
}

// The call to hand on in place of the message, its range bounded; none when
// the message goes on as it is.
DBusMessage* boundedCall(DBusMessage* message)
{
    if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL) {
        return nullptr;
    }
    const char* interface = dbus_message_get_interface(message);
    const char* member = dbus_message_get_member(message);
    if (is(interface, kText) && is(member, "GetRangeExtents") &&
        dbus_message_has_signature(message, "iiu")) {
        return boundedRangeExtents(message);
    }
    if (is(interface, kEditableText) && is(member, "InsertText") &&
        dbus_message_has_signature(message, "isi")) {
        return boundedInsertion(message);
    }
    return nullptr;
}

// A filter added by a library, and the connection it was added to.
struct Wrapped
{
    DBusConnection* connection;
    DBusHandleMessageFunction function;
    void* data;
    DBusFreeFunction freeData;
};

std::mutex g_wrappedLock;
std::vector<Wrapped*> g_wrapped;

DBusHandlerResult boundingFilter(DBusConnection* connection, DBusMessage* message, void* data)
{
    const auto* wrapped = static_cast<const Wrapped*>(data);
    DBusMessage* bounded = boundedCall(message);
    if (bounded == nullptr) {
        return wrapped->function(connection, message, wrapped->data);
    }
    const DBusHandlerResult result = wrapped->function(connection, bounded, wrapped->data);
    dbus_message_unref(bounded);
    return result;
}

void releaseWrapped(void* data)
{
    auto* wrapped = static_cast<Wrapped*>(data);
    {
        const std::lock_guard<std::mutex> lock(g_wrappedLock);
        std::erase(g_wrapped, wrapped);
    }
    if (wrapped->freeData != nullptr) {
        wrapped->freeData(wrapped->data);
    }
    delete wrapped;
}

using AddFilter = dbus_bool_t (*)(DBusConnection*, DBusHandleMessageFunction, void*,
                                  DBusFreeFunction);
using RemoveFilter = void (*)(DBusConnection*, DBusHandleMessageFunction, void*);

// libdbus's own functions, which ours stand in front of.
template <typename Function>
Function libdbus(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

bool screenReaderRangesBounded()
{
#if DIAPASON_BOUND_BRIDGE_RANGES
    // What a library's call resolves to: ours only when the executable
    // exports them.
    return dlsym(RTLD_DEFAULT, "dbus_connection_add_filter") ==
               reinterpret_cast<void*>(&dbus_connection_add_filter) &&
           dlsym(RTLD_DEFAULT, "dbus_connection_remove_filter") ==
               reinterpret_cast<void*>(&dbus_connection_remove_filter);
#else
    return false;
#endif
}

void noteBoxTextLength(long long length)
{
    const int units = static_cast<int>(std::clamp<long long>(length, 0, INT_MAX));
    int longest = g_longest.load();
    while (longest < units && !g_longest.compare_exchange_weak(longest, units)) {
    }
}

} // namespace diapason

#if DIAPASON_BOUND_BRIDGE_RANGES

extern "C" dbus_bool_t dbus_connection_add_filter(DBusConnection* connection,
                                                  DBusHandleMessageFunction function,
                                                  void* user_data,
                                                  DBusFreeFunction free_data_function)
{
    using namespace diapason;
    static const auto add = libdbus<AddFilter>("dbus_connection_add_filter");
    if (add == nullptr) {
        return FALSE;
    }
    auto* wrapped = new Wrapped{connection, function, user_data, free_data_function};
    {
        const std::lock_guard<std::mutex> lock(g_wrappedLock);
        g_wrapped.push_back(wrapped);
    }
    if (!add(connection, &boundingFilter, wrapped, &releaseWrapped)) {
        // Not added: libdbus frees nothing, and neither does the caller.
        const std::lock_guard<std::mutex> lock(g_wrappedLock);
        std::erase(g_wrapped, wrapped);
        delete wrapped;
        return FALSE;
    }
    return TRUE;
}

extern "C" void dbus_connection_remove_filter(DBusConnection* connection,
                                              DBusHandleMessageFunction function, void* user_data)
{
    using namespace diapason;
    static const auto remove = libdbus<RemoveFilter>("dbus_connection_remove_filter");
    if (remove == nullptr) {
        return;
    }
    Wrapped* found = nullptr;
    {
        const std::lock_guard<std::mutex> lock(g_wrappedLock);
        const auto at = std::find_if(g_wrapped.begin(), g_wrapped.end(), [&](const Wrapped* w) {
            return w->connection == connection && w->function == function && w->data == user_data;
        });
        if (at != g_wrapped.end()) {
            found = *at;
        }
    }
    // libdbus releases the wrapper as it removes it (releaseWrapped), and
    // the caller's data with it, as it would have.
    if (found != nullptr) {
        remove(connection, &boundingFilter, found);
    } else {
        remove(connection, function, user_data);
    }
}

#endif
