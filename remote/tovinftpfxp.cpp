// Copying between two FTP servers without the data passing through this machine: one server
// listens (PASV), the other connects to it (PORT), and each gets its half of the transfer.
#include <cctype>

#include "platform/win16/msgbox.h"
#include "platform/win16/ticks.h"
#include "remote/tovinftp.h"

namespace {

std::string Located(TTovinFtp& ftp, const std::string& name)
{
    std::string text = ftp.hostname + ftp.GetDirectory();
    if (text.empty() || text.back() != '/')
        text += '/';
    return (text + name).substr(0, 511);
}

}  // namespace

std::int16_t FxpCopyFile(TProtoFtp* source, TProtoFtp* target, const char* name, const char* newName,
                         std::uint32_t size, FtpTransferModeChar mode, bool passiveTarget)
{
    auto* src = dynamic_cast<TTovinFtp*>(source);
    auto* dst = dynamic_cast<TTovinFtp*>(target);
    const std::string from = name != nullptr ? name : "";
    const std::string to = newName != nullptr ? newName : "";
    if (src == nullptr || dst == nullptr || !IsSafeCommandArgument(from) || !IsSafeCommandArgument(to)) {
        MessageBeep(0x10);
        return 5;
    }
    TTovinFtp& passive = passiveTarget ? *dst : *src;
    TTovinFtp& active = passiveTarget ? *src : *dst;
    const std::string activeCommand = passiveTarget ? "RETR " + from : "STOR " + to;
    const std::string passiveCommand = passiveTarget ? "STOR " + to : "RETR " + from;
    passive.FireFileTransferMessage(Located(*src, from).c_str(), Located(*dst, to).c_str());
    const char chosen = passive.ChooseTransferMode(mode, from.c_str());
    passive.SetTransferMode(chosen);
    active.SetTransferMode(chosen);

    std::int16_t result = 0;
    if (passive.SendCommandLine("PASV\r\n") != 2) {
        result = 2;
    } else {
        // The six numbers of the passive server's address, passed on as they came.
        const std::string& reply = passive.LastReplyText();
        const std::size_t comma = reply.find(',');
        if (comma == std::string::npos) {
            result = 2;
        } else {
            std::size_t start = comma;
            while (start > 0 && std::isdigit(static_cast<unsigned char>(reply[start - 1])))
                --start;
            std::size_t end = comma;
            while (end < reply.size() && (std::isdigit(static_cast<unsigned char>(reply[end])) || reply[end] == ','))
                ++end;
            if (active.SendCommandLine(("PORT " + reply.substr(start, end - start) + "\r\n").c_str()) != 2)
                result = 1;
            else if (active.SendCommandLine((activeCommand + "\r\n").c_str()) != 1)
                result = 3;
            else if (passive.SendCommandLine((passiveCommand + "\r\n").c_str()) != 1)
                result = 4;
        }
    }
    if (result == 0) {
        const DWORD start = GetTickCount();
        std::int16_t passiveFinal = 0, activeFinal = 0;
        if (!passive.Aborted())
            passiveFinal = passive.SendCommandLine(nullptr);
        if (!passive.Aborted())
            activeFinal = active.SendCommandLine(nullptr);
        if (passive.Aborted()) {
            passive.SendCommandLine("ABOR\r\n");
            result = 6;
        } else if (passiveFinal == 2 && activeFinal == 2) {
            passive.FormatTransferSpeed(
                [&passive](const std::string& line, std::int16_t kind) { passive.FireStatusMessage(line, kind); },
                from, to, size, static_cast<std::int32_t>(GetTickCount() - start));
        } else {
            result = 5;
        }
    }
    if (result != 0 && passive.Aborted())
        result = 6;
    const std::string targetDir = dst->GetDirectory();
    active.InvalidateDir(targetDir);
    passive.InvalidateDir(targetDir);
    return result;
}
