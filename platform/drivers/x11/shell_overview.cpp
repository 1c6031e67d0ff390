// shell_overview.cpp: leaving GNOME Shell's overview through its D-Bus interface.
//
// The shell's org.gnome.Shell interface has a read-write OverviewActive property that any
// client of the session bus may set. The connection is private and short-lived, never
// starts a bus or a service (no autolaunch, no auto-start), and every call is bounded in time.
#include "drivers/x11/shell_overview.h"

#include <dbus/dbus.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vek::x11 {
namespace {

constexpr int kReplyTimeoutMs = 250;  // a shell that answers does so in a few milliseconds
constexpr char kShellName[] = "org.gnome.Shell";
constexpr char kShellPath[] = "/org/gnome/Shell";
constexpr char kProperties[] = "org.freedesktop.DBus.Properties";
constexpr char kOverviewActive[] = "OverviewActive";

struct CloseConnection {
  void operator()(DBusConnection* connection) const {
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
  }
};
struct UnrefMessage {
  void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Connection = std::unique_ptr<DBusConnection, CloseConnection>;
using Message = std::unique_ptr<DBusMessage, UnrefMessage>;

// DBusError that frees itself.
struct Error {
  Error() { dbus_error_init(&error); }
  ~Error() { dbus_error_free(&error); }
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;
  DBusError error;  // the library's error record
};

// The session bus's address: the one the session published, else the usual socket in the
// runtime folder when it is there. Only local sockets: never a bus that would have to be
// started ("autolaunch:") nor one across the network.
std::optional<std::string> SessionBusAddress() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) {
    // A list of addresses separated by semicolons, each tried in turn.
    for (std::string_view rest = address; !rest.empty();) {
      const std::size_t end = std::min(rest.find(';'), rest.size());
      if (!rest.substr(0, end).starts_with("unix:")) return std::nullopt;
      rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return address;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || *runtime != '/') return std::nullopt;
  const std::string socket = std::string(runtime) + "/bus";
  struct stat info {};
  if (stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return std::nullopt;
  return "unix:path=" + socket;
}

Connection ConnectToSessionBus() {
  const std::optional<std::string> address = SessionBusAddress();
  if (!address) return nullptr;
  Error error;
  Connection connection{dbus_connection_open_private(address->c_str(), &error.error)};
  if (!connection) return nullptr;
  dbus_connection_set_exit_on_disconnect(connection.get(), FALSE);
  if (!dbus_bus_register(connection.get(), &error.error)) return nullptr;
  return connection;
}

// A call of the Properties interface on the shell, with its two string arguments in place.
Message PropertyCall(const char* method) {
  Message call{dbus_message_new_method_call(kShellName, kShellPath, kProperties, method)};
  if (!call) return nullptr;
  dbus_message_set_auto_start(call.get(), FALSE);
  const char* interface = kShellName;
  const char* property = kOverviewActive;
  if (!dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property,
                                DBUS_TYPE_INVALID)) {
    return nullptr;
  }
  return call;
}

Message Send(DBusConnection* connection, DBusMessage* call) {
  Error error;
  return Message{dbus_connection_send_with_reply_and_block(connection, call, kReplyTimeoutMs, &error.error)};
}

// Whether the shell says its overview is open; false for any other answer.
bool OverviewOpen(DBusConnection* connection) {
  Message call = PropertyCall("Get");
  if (!call) return false;
  Message reply = Send(connection, call.get());
  if (!reply) return false;
  DBusMessageIter iter;
  DBusMessageIter variant;
  if (!dbus_message_iter_init(reply.get(), &iter) ||
      dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_VARIANT) {
    return false;
  }
  dbus_message_iter_recurse(&iter, &variant);
  if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_BOOLEAN) return false;
  dbus_bool_t open = FALSE;
  dbus_message_iter_get_basic(&variant, &open);
  return open;
}

void CloseOverview(DBusConnection* connection) {
  Message call = PropertyCall("Set");
  if (!call) return;
  DBusMessageIter iter;
  DBusMessageIter variant;
  const dbus_bool_t open = FALSE;
  dbus_message_iter_init_append(call.get(), &iter);
  if (!dbus_message_iter_open_container(&iter, DBUS_TYPE_VARIANT, DBUS_TYPE_BOOLEAN_AS_STRING, &variant))
    return;
  if (!dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &open)) {
    dbus_message_iter_abandon_container(&iter, &variant);
    return;
  }
  if (!dbus_message_iter_close_container(&iter, &variant)) return;
  Send(connection, call.get());
}

}  // namespace

void LeaveShellOverview() {
  Connection connection = ConnectToSessionBus();
  if (connection && OverviewOpen(connection.get())) CloseOverview(connection.get());
}

}  // namespace vek::x11
