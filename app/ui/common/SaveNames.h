// File names the screens propose and accept for record files.
//
// Names typed by the operator or built from what a printer reports (serial numbers)
// become one file name inside a folder the operator chose: they must not lead out
// of it, so "/" and NUL are never part of them.
#pragma once

#include <QDateTime>
#include <string>
#include <string_view>

namespace hl {

// The remote screen's proposal "<short>_<sn><SERIAL>_<yyyyMMdd>_<hhmm>.clb": the
// model's short name, the text of "File_Add_SN", the serial in upper case and the
// time to the minute.
std::string RemoteProposedName(std::string_view shortName, std::string_view snText,
                               std::string_view serial, const QDateTime& time);

// The export panel's proposal "<short>_<sn><serial>_<record file name without
// extension>". A "/" or NUL in a part (a printer's serial number) becomes "_".
std::string ExportProposedName(std::string_view shortName, std::string_view snText,
                               std::string_view serial, std::string_view recordStem);

// The typed name with ".clb" appended unless its extension, in lower case, is "clb"
// ("chart.CLB" stays, "chart" and "chart.txt" get ".clb").
std::string WithClbExtension(std::string_view name);

// A typed name that can be a file of the chosen folder: not empty, no "/", no NUL,
// not "." or "..".
bool IsAcceptableSaveName(std::string_view name);

} // namespace hl
