#include "ui/controls/win/OpenFileDialog.h"

#include <gtest/gtest.h>

namespace n640::win {
namespace {

DWORD g_flags = 0;
std::wstring g_initialFolder;

BOOL WINAPI RecordingDialog(LPOPENFILENAMEW ofn) {
    g_flags = ofn->Flags;
    g_initialFolder = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : L"";
    wcscpy_s(ofn->lpstrFile, ofn->nMaxFile, L"E:\\sounds\\hit.wav");
    return TRUE;
}

// Whatever the caller asks for, the dialog is told to leave the current folder alone, and the
// caller's own flags still reach it.
TEST(OpenFileDialog, NeverChangesTheCurrentFolder) {
    for (const DWORD flags : {DWORD{OFN_HIDEREADONLY}, DWORD{OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST},
                              DWORD{OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT}}) {
        OpenFileRequest request;
        request.flags = flags;
        request.initialFolder = u"E:\\sounds";
        const auto chosen = ChooseFileToOpen(request, RecordingDialog);
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(*chosen, u"E:\\sounds\\hit.wav");
        EXPECT_EQ(g_flags & OFN_NOCHANGEDIR, DWORD{OFN_NOCHANGEDIR});
        EXPECT_EQ(g_flags & flags, flags);
        EXPECT_EQ(g_initialFolder, L"E:\\sounds");
    }
}

} // namespace
} // namespace n640::win
