/*
 * Describes the support page's seven controls as a static table and gates the restore-defaults
 * request behind a confirmation box, with the dialog and the message post both injected.
 */
#include "support/SupportPage.h"

#include <array>

#include "update/UpdateRules.h"

namespace n640 {

std::span<const ControlRow> SupportControls() {
    using K = ControlKind;
    // Each rectangle is left, top, right, bottom. Buttons carry a tooltip key and a hint number;
    // the two version areas carry only a hint.
    static const std::array<ControlRow, 7> table = {{
        {.id = kSupportUpdateButton, .en = {405, 264, 520, 293},
         .kind = K::Button, .tooltip = "str_update", .hint = 56},
        {.id = kSupportWebButton, .en = {711, 264, 826, 293},
         .kind = K::Button, .tooltip = "str_zentuWeb", .hint = 57},
        {.id = kSupportImportButton, .en = {134, 389, 224, 420},
         .kind = K::Button, .tooltip = "str_importFile", .hint = 58},
        {.id = kSupportExportButton, .en = {234, 389, 324, 420},
         .kind = K::Button, .tooltip = "str_exportFile", .hint = 59},
        {.id = kSupportRestoreButton, .en = {785, 388, 873, 417},
         .kind = K::Button, .tooltip = "str_defaultname", .hint = 60},
        {.id = kSupportDriverVersionArea, .en = {77, 110, 274, 141}, .kind = K::Area, .hint = 89},
        {.id = kSupportFirmwareVersionArea, .en = {380, 113, 559, 140}, .kind = K::Area, .hint = 90},
    }};
    return table;
}

bool ConfirmRestoreDefaults(INotifier& notifier, IPoster& poster, WindowRef mainWindow, bool uiChinese) {
    // Only kInfoOk goes on. Cancel, or any other answer, returns false and nothing is posted.
    if (notifier.ShowInfo(RestoreDefaultsQuestionText(uiChinese), InfoButtons::OkCancel, false) != kInfoOk)
        return false;
    // The result is whatever the poster reports, so a failed post also returns false.
    return poster.Post(mainWindow, msg::RestoreDefaults, 0, 0);
}

} // namespace n640
