#pragma once
// What an input's software function does when pressed, read from its record alone: play a sound,
// or open a program, file or folder. The hook's dispatch (functions/SoftwareFunctions.h) and the
// profile import's question both rest on it.

#include <string>
#include <string_view>
#include <vector>

#include "config/ProfileImage.h"

namespace n640 {

enum class SoftActionKind { None, PlaySound, Open };

struct SoftAction {
    SoftActionKind kind = SoftActionKind::None;
    std::u16string path;  // what to play or open, already quoted where needed
};

// A file or folder path as the shell receives it: wrapped in one pair of double quotes when it
// contains a blank, unchanged otherwise.
std::u16string QuoteIfBlank(std::u16string_view path);

// The action of a record: nothing unless it is of type 19 with a non-empty softPath and a known
// softKind.
SoftAction SoftwareActionOf(const ButtonRecord& record);

// Whether a path names a file on another computer (a UNC path: \\host\share\…, //host/…,
// \\?\UNC\host\…, a leading quote ignored). Windows signs in to that computer with the user's
// credentials when the file is played or opened, so an imported profile marks such paths.
bool IsRemotePath(std::u16string_view path);

// The inputs of a profile whose software function does something when pressed: plays a sound or
// opens a program, file or folder (the left button performs nothing and is left out), in input
// order, with the path as the system would receive it.
struct OpeningInput {
    int input;
    std::u16string path;
    bool sound = false;  // played, not opened
    bool operator==(const OpeningInput&) const = default;
};
std::vector<OpeningInput> OpeningInputs(const ProfileImage& image);

// The question an import asks before it takes such a profile: the file, then one line per input
// ("Back button: C:\tool.exe", "Wheel up (sound): C:\ding.wav"), a path on another computer
// marked as such. In Chinese when chinese is set.
std::u16string ImportOpensQuestion(std::u16string_view file, const std::vector<OpeningInput>& opening, bool chinese);

}  // namespace n640
