#pragma once
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace n640 {
class IClock;
}

namespace n640::cli {

class CSession;

// Runs n640ctl with the given arguments (without the program name); returns the exit status.
int RunCli(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err);
// The same with every fixed wait (of an apply, of the mouse) going through clock.
int RunCli(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err, IClock& clock);

// The handlers of the command table (Help.cpp). Each is called with a word count the table
// admits and returns the exit status.
int CmdHelp(CSession& s);
int CmdDevices(CSession& s);
int CmdInfo(CSession& s);
int CmdShow(CSession& s);
int CmdNew(CSession& s);
int CmdSet(CSession& s);
int CmdSlots(CSession& s);
int CmdSelect(CSession& s);
// The sub-rows' handlers.
int CmdMacrosList(CSession& s);
int CmdMacrosShow(CSession& s);
int CmdMacrosNew(CSession& s);
int CmdMacrosSet(CSession& s);
int CmdMacrosDelete(CSession& s);
int CmdMacrosRename(CSession& s);
int CmdSimShow(CSession& s);
int CmdSimReset(CSession& s);
int CmdLangCheck(CSession& s);
int CmdLangGet(CSession& s);
int CmdApply(CSession& s);    // Apply.cpp
int CmdReports(CSession& s);  // Apply.cpp
int CmdUpdate(CSession& s);   // Update.cpp

// The SETTING names of `set`, in its table's order.
std::vector<std::string> SettingNames();
// The values of a SETTING that completion offers, separated by blanks ("" for none).
std::string SettingValueWords(std::string_view setting);

} // namespace n640::cli
