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

// The inputs of a profile whose software function opens a program, file or folder when pressed
// (sounds are left out, and so is the left button, which performs nothing), in input order, with
// the path as the shell would receive it.
struct OpeningInput {
    int input;
    std::u16string path;
    bool operator==(const OpeningInput&) const = default;
};
std::vector<OpeningInput> OpeningInputs(const ProfileImage& image);

// The question an import asks before it takes such a profile: the file, then one line per input
// ("Back button: C:\tool.exe"). In Chinese when chinese is set.
std::u16string ImportOpensQuestion(std::u16string_view file, const std::vector<OpeningInput>& opening, bool chinese);

}  // namespace n640
