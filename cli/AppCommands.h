#pragma once
// The handlers of the commands for profiles that follow the program in front (AppCommands.cpp).

namespace n640::cli {

class CSession;

int CmdRules(CSession& s);
int CmdLink(CSession& s);
int CmdUnlink(CSession& s);
int CmdWatch(CSession& s);

} // namespace n640::cli
