// The command exchange with the chart reader and the hexadecimal forms of its protocol.
//
// A command line is ";" + body + CR LF (the callers put the CR LF in); a reply line is ":" +
// body + CR LF. `SendAndReceive` writes the command as given, asks for the reply length plus two
// characters (the CR LF) and keeps the first `replyLength` characters of what arrived (all of it
// when fewer came): that is the reply, kept too as the last reply for error texts. Nothing that
// arrives late is an error: the reply is what came, possibly empty.
//
// Do-not-close mode: off, every exchange opens and closes the line; on, the first exchange opens
// it (a failed open is taken as "already open") and none closes it.
//
// Hex: upper-case digits out, either case in; numbers wider than a byte travel least significant
// byte first (512 as 32 bits is 00020000, 258 as 16 bits 0201). A pair that is not two hex
// digits decodes as 0, a trailing single digit is dropped.
//
// Failures: no transport, ExceptionResourceNotAvailable "GMIHelper::SendAndReceive -> pxDevice
// points to 0"; the transport's own exceptions pass through (after the line was closed unless
// do-not-close), with the last reply left empty. Process-wide state (last reply, mode) without
// locks: one thread at a time.
#pragma once

#include "gaugelib/GMIManager/GMITransport.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace GMIManager {

class GMIHelper {
public:
    using Transport = Utilities::SmartPointer<GMITransportInterface>;

    static Utilities::String SendAndReceive(const Transport& transport,
                                            const Utilities::String& command,
                                            std::int32_t replyLength, std::int32_t timeoutMs);
    // True when the reply is exactly `expected` (a longer arrival that begins with it matches).
    static bool SendAndReceive(const Transport& transport, const Utilities::String& command,
                               const Utilities::String& expected, std::int32_t timeoutMs);

    static Utilities::String GetLastReply();
    static void SetDoNotClose(bool doNotClose);
    static bool GetDoNotClose();

    static Utilities::String ToHex(const Utilities::String& text);
    static Utilities::String ToHex(std::uint32_t value);
    static Utilities::String ToHex(std::uint16_t value);
    static Utilities::String StringFromHex(const Utilities::String& hex);
    static std::uint32_t LongFromHex(const Utilities::String& hex);
    static std::uint16_t ShortFromHex(const Utilities::String& hex);

private:
    static Utilities::String& LastReply();
    static bool& DoNotClose();
};

// "Error in " + step + " in " + where + " (" + last reply + ")"; an empty step leaves out
// "<step> in ".
Utilities::String DeviceErrorText(std::string_view step, std::string_view where);

} // namespace GMIManager
