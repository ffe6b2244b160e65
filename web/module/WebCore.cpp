// The browser page's module: the portable core behind a small embind interface. The page keeps
// no rule of its own: profile edits, the plan of an apply, the profile store and the texts of the
// interface all come from here, and so does the simulated mouse the page can use instead of a
// real one.
//
// Bytes cross as Uint8Array (copied both ways); texts as UTF-8 strings.

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/ProfileStore.h"
#include "device/ApplyWorker.h"
#include "device/HidDescriptor.h"
#include "device/HidWrappers.h"
#include "device/MemoryText.h"
#include "device/sim/SimulatedMouse.h"
#include "device/USBDriver.h"
#include "edits/ProfileEdits.h"
#include "functions/HookState.h"
#include "i18n/LanguageTable.h"
#include "i18n/UiLanguage.h"
#include "macro/MacroLibrary.h"
#include "platform/Clock.h"
#include "platform/Text.h"
#include "web/module/WebArchive.h"
#include "web/module/WebFiles.h"
#include "web/module/WebMacros.h"

using emscripten::val;

namespace n640 {
namespace {

std::vector<uint8_t> FromJs(const val& bytes) { return emscripten::convertJSArrayToNumberVector<uint8_t>(bytes); }

val ToJs(const uint8_t* data, size_t size) {
    val array = val::global("Uint8Array").new_(size);
    array.call<void>("set", val(emscripten::typed_memory_view(size, data)));
    return array;
}
val ToJs(const std::vector<uint8_t>& bytes) { return ToJs(bytes.data(), bytes.size()); }

template <typename T>
val RecordToJs(const T& record) {
    return ToJs(reinterpret_cast<const uint8_t*>(&record), sizeof record);
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// Boxes the core would show, kept for the page to show in its own way.
class CCollectingNotifier final : public INotifier {
public:
    int ShowInfo(std::u16string_view text, InfoButtons, bool) override {
        texts.push_back(Utf16ToUtf8(text));
        return kInfoOk;
    }
    void ShowSystemInfo(std::u16string_view text, WindowRef) override { texts.push_back(Utf16ToUtf8(text)); }
    std::vector<std::string> texts;
};

// The pointer settings of an apply: a page cannot set them.
class CNoPointerSettings final : public IPointerSettings {
public:
    void Apply(const PointerValues&) override {}
};

// A clock whose waits are only counted: a plan is made, not played, here.
class CCountingClock final : public IClock {
public:
    void Sleep(uint32_t ms) override { elapsed_ += ms; }
    uint64_t TickMs() override { return elapsed_; }

private:
    uint64_t elapsed_ = 0;
};

// The simulated mouse goes away before report number `sent` (0 = before the first report).
class CUnplugBefore final : public CForwardingEnumerator {
public:
    CUnplugBefore(CSimulatedMouse& mouse, size_t sent)
        : CForwardingEnumerator(std::make_unique<CSimHidEnumerator>(mouse)), mouse_(mouse), left_(sent) {}
    std::unique_ptr<IHidHandle> Open(const std::string& path, HidAccess access) override {
        auto handle = inner_->Open(path, access);
        if (!handle) return handle;
        return std::make_unique<CReportCallbacks>(std::move(handle), [this] { Count(); }, nullptr);
    }

private:
    void Count() {
        if (left_ == 0) mouse_.SetPlugged(false);
        else --left_;
    }
    CSimulatedMouse& mouse_;
    size_t left_;
};

val CapsToJs(const std::vector<HidValueCap>& caps) {
    val list = val::array();
    for (const HidValueCap& cap : caps) {
        val item = val::object();
        item.set("usagePage", cap.usagePage);
        item.set("usage", cap.usage);
        item.set("isRange", cap.isRange);
        item.set("usageMax", cap.usageMax);
        item.set("reportId", cap.reportId);
        item.set("reportCount", cap.reportCount);
        item.set("bitSize", cap.bitSize);
        list.call<void>("push", item);
    }
    return list;
}

// ---- The simulated mouse as the page's device ----------------------------------------------

class CWebSimMouse {
public:
    CWebSimMouse() : hid_(mouse_) {}

    // The HID side: report[0] is the report id, as on every link.
    bool SetFeature(const val& report) {
        const auto bytes = FromJs(report);
        return mouse_.OnSetFeature(bytes.data(), bytes.size());
    }
    val GetFeature(int reportId, int length) {
        if (length <= 0 || length > static_cast<int>(kFeatureBufferSize)) return val::null();
        std::vector<uint8_t> report(static_cast<size_t>(length), 0);
        report[0] = static_cast<uint8_t>(reportId);
        if (!mouse_.OnGetFeature(report.data(), report.size())) return val::null();
        return ToJs(report);
    }
    bool Output(const val& report) {
        const auto bytes = FromJs(report);
        return mouse_.OnOutput(bytes.data(), bytes.size()) != HidWriteStatus::Failed;
    }
    void SetPlugged(bool plugged) { mouse_.SetPlugged(plugged); }
    bool Plugged() const { return mouse_.Plugged(); }

    // The vendor interface as a browser lists it: the value capabilities of its feature and output
    // reports, parsed from its report descriptor, and its top collection's usage page and usage.
    val VendorCaps() const {
        const std::vector<uint8_t>& d = SimVendorDescriptor();
        const HidDescriptorInfo info = ParseReportDescriptor(d.data(), d.size());
        val caps = val::object();
        caps.set("feature", CapsToJs(info.featureValueCaps));
        caps.set("output", CapsToJs(info.outputValueCaps));
        // The descriptor opens with Usage Page (2 bytes) and Usage (1 byte).
        caps.set("usagePage", d[1] | d[2] << 8);
        caps.set("usage", d[4]);
        return caps;
    }

    // The memory: as `n640ctl sim show` prints it, and as its state file holds it.
    std::string Describe() const { return mouse_.Describe(); }
    val StateFile() const {
        const char* path = "/tmp/n640-sim-state";
        if (!mouse_.SaveFile(path)) return val::null();
        std::vector<uint8_t> bytes;
        if (FILE* f = std::fopen(path, "rb")) {
            uint8_t buffer[4096];
            size_t got;
            while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
            std::fclose(f);
        }
        std::remove(path);
        return ToJs(bytes);
    }
    bool LoadStateFile(const val& bytes) {
        const char* path = "/tmp/n640-sim-state";
        const auto data = FromJs(bytes);
        FILE* f = std::fopen(path, "wb");
        if (!f) return false;
        const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
        std::fclose(f);
        const bool loaded = written && mouse_.LoadFile(path);
        std::remove(path);
        return loaded;
    }
    void SetFirmwareVersion(int high, int low) {
        mouse_.SetFirmwareVersion(static_cast<uint8_t>(high), static_cast<uint8_t>(low));
    }
    std::string ProtocolErrors() const { return Joined(mouse_.ProtocolErrors()); }

private:
    CSimulatedMouse mouse_;
    CSimHidEnumerator hid_;
};

// ---- Device rules the page follows ------------------------------------------------------------

// The link's own test of the command channel, over the feature items the browser lists:
// {usagePage, usage, isRange, usageMax, reportId, reportCount, bitSize} per item. Returns
// {reportId, reportCount} or null.
val CommandChannel(const val& items) {
    std::vector<HidValueCap> caps;
    const unsigned length = items["length"].as<unsigned>();
    for (unsigned i = 0; i < length; ++i) {
        const val item = items[i];
        HidValueCap cap;
        cap.usagePage = item["usagePage"].as<uint16_t>();
        cap.usage = item["usage"].as<uint16_t>();
        cap.isRange = item["isRange"].as<bool>();
        cap.usageMax = item["usageMax"].as<uint16_t>();
        cap.reportId = item["reportId"].as<uint8_t>();
        cap.reportCount = item["reportCount"].as<uint16_t>();
        cap.bitSize = item["bitSize"].as<uint16_t>();
        caps.push_back(cap);
    }
    const auto cap = CommandCapability(caps);
    if (!cap) return val::null();
    val result = val::object();
    result.set("reportId", cap->reportId);
    result.set("reportCount", cap->reportCount);
    return result;
}

val MouseIds() {
    val ids = val::object();
    ids.set("vendorId", kMouseVendorId);
    ids.set("productId", kMouseProductId);
    ids.set("usagePage", kVendorUsagePage);
    ids.set("featureUsage", kVendorFeatureUsage);
    return ids;
}

// The firmware version in the answer to the firmware query, as the link reads it; -1 when the
// answer is too short.
int FirmwareOfAnswer(const val& answer) {
    const auto bytes = FromJs(answer);
    if (bytes.size() < 4) return -1;
    return bytes[2] * 10 + bytes[3];
}

// The feature report that asks for the firmware version, without its id, and the wait before the
// answer: the link's own query, recorded against the simulated mouse.
val FirmwareQuery() {
    CSimulatedMouse mouse;
    CSimHidEnumerator sim(mouse);
    CLinkLog log;
    CRecordingHid hid(sim, log);
    CRecordingClock clock(log);
    CUSBDriver link(hid, clock);
    val steps = val::array();
    if (!link.Create() || !link.Open()) return steps;
    log.Clear();
    link.GetFirmwareVersion();
    link.Close();
    for (const LinkEvent& e : log.Events()) steps.call<void>("push", val(CApplyTrace::TraceLine(e)));
    return steps;
}

val DpiValues() {
    val values = val::array();
    for (int dpi : kDpiTable) values.call<void>("push", dpi);
    return values;
}

val ReportRates() {
    val values = val::array();
    for (int rate : kReportRates) values.call<void>("push", rate);
    return values;
}

std::string ApplyFailureTextOf(int code) {
    const auto failure = ApplyFailureOfCode(code);
    return failure ? Utf16ToUtf8(ApplyFailureText(*failure)) : std::string();
}

// ---- The profile store in the browser ---------------------------------------------------------

// The data directory of the page: the five profiles, the slot table and the macro library, as the
// driver's own files, kept by the page in its database.
class CWebWorkspace {
public:
    explicit CWebWorkspace(bool chinese)
        : store_("/data", files_, notifier_, [](std::string_view key) { return LangText(key); }),
          library_("/data", files_, notifier_, [](std::string_view key) { return LangText(key); }, clock_) {
        SetUiChinese(chinese);
    }

    void PutFile(const std::string& name, const val& bytes) { files_.Put("/data/" + name, FromJs(bytes)); }
    val File(const std::string& name) const {
        const auto* bytes = files_.Get("/data/" + name);
        return bytes ? ToJs(*bytes) : val::null();
    }
    // Names (relative to the data directory) of the files written since the last call.
    val TakeWritten() {
        val names = val::array();
        for (const std::string& name : files_.TakeWritten()) {
            if (name.rfind("/data/", 0) == 0) names.call<void>("push", name.substr(6));
        }
        return names;
    }
    // Boxes the core showed since the last call.
    val TakeNotices() {
        val texts = val::array();
        for (const auto& t : notifier_.texts) texts.call<void>("push", t);
        notifier_.texts.clear();
        return texts;
    }

    // Start-up: the slot table, the active profile and the macro library.
    bool Load() {
        store_.LoadSlots();
        return library_.LoadMacroLibrary();
    }
    int ActiveSlot() const { return store_.ActiveSlot(); }
    bool SelectSlot(int slot) { return slot >= 0 && slot < kSlotCount && store_.SelectProfile(slot); }
    val Profile() const { return RecordToJs(store_.Profile()); }

    // Edits of the active profile, by the rules the driver's page and n640ctl use.
    val DpiLevels() const {
        val levels = val::array();
        for (int32_t v : store_.Profile().settings.dpiLevels) {
            if (v > 0) levels.call<void>("push", v);
        }
        return levels;
    }
    bool ClickDpi(int index) { return index >= 0 && index < static_cast<int>(kDpiTable.size()) && n640::ClickDpi(store_.Profile(), index); }
    bool IsDpiSelected(int index) const { return n640::IsDpiSelected(store_.Profile(), index); }
    bool SetReportRate(int rate) { return n640::SetReportRate(store_.Profile(), rate); }
    int ReportRate() const { return ReportRateOf(store_.Profile()); }
    std::string Label(int input) const {
        if (input < 0 || input >= kInputCount) return {};
        const auto& label = store_.Profile().buttons[input].label;
        return Utf16ToUtf8(std::u16string_view(label, std::char_traits<char16_t>::length(label)));
    }

    // The apply of the active profile as the exact steps the mouse receives.
    std::string Plan() const {
        return Joined(Trace(store_.Profile(), store_.Assignments(), nullptr).lines);
    }
    // The result line of the same apply when the mouse goes away before report `sent`.
    std::string ResultIfUnplugged(int sent) const {
        const auto trace = Trace(store_.Profile(), store_.Assignments(), &sent);
        return trace.lines.empty() ? std::string() : trace.lines.back();
    }
    // The same apply as the link hands it to the HID port: every report whole, id first, and every
    // wait ("feature 02 ..", "output 02 ..", "read 02 ..", "wait 50").
    val LinkReports() const {
        CSimulatedMouse mouse;
        CSimHidEnumerator sim(mouse);
        CLinkLog log;
        CRecordingHid hid(sim, log);
        CRecordingClock clock(log);
        CUSBDriver link(hid, clock);
        val lines = val::array();
        if (!link.Create() || !link.Open()) return lines;
        log.Clear();
        CHookState hook;
        CNoPointerSettings pointer;
        CApplyTrace trace(log, nullptr, &pointer);
        RunApply(ApplyData{store_.Profile(), store_.Assignments(), library_}, ApplyPorts{link, hook, pointer, clock, trace});
        link.Close();
        for (const LinkEvent& e : log.Events()) lines.call<void>("push", e.Text());
        return lines;
    }
    // The pages that edit the profile in their own part of the module (buttons, lighting) take it
    // whole with its macro assignments and give it back; a record of another size is refused.
    val Assignments() const {
        val ids = val::array();
        for (uint32_t id : store_.Assignments()) ids.call<void>("push", id);
        return ids;
    }
    bool PutProfile(const val& bytes, const val& assignments) {
        const auto data = FromJs(bytes);
        const auto ids = emscripten::convertJSArrayToNumberVector<uint32_t>(assignments);
        if (data.size() != sizeof(ProfileImage) || ids.size() != kInputCount) return false;
        std::memcpy(&store_.Profile(), data.data(), data.size());
        std::copy(ids.begin(), ids.end(), store_.Assignments().begin());
        return true;
    }

    // After the mouse took the profile: the profile and the slot table are saved.
    bool SaveAfterApply() { return store_.SaveActiveProfile(); }

    // A profile file in and out, as the driver imports and exports them.
    bool Import(const val& bytes) {
        files_.Put("/import/profile.cfg", FromJs(bytes));
        const bool ok = store_.ImportProfile("/import/profile.cfg");
        files_.Remove("/import/profile.cfg");
        // The file's macro inputs keep their own macros, as n640ctl applies a profile file; the
        // driver's import keeps the slot's earlier assignments, which would write other macros.
        if (ok) store_.Assignments() = CProfileStore::OwnAssignments(store_.Profile());
        return ok;
    }
    val Export() {
        if (!store_.ExportProfile("/export/profile.cfg")) return val::null();
        val bytes = File("../export/profile.cfg");
        files_.Remove("/export/profile.cfg");
        files_.TakeWritten();  // the export is no file of the data directory
        return bytes;
    }

    // The macro page, over this workspace's library and profiles; it lives as long as the workspace.
    CWebMacroPage* MacroPage() {
        if (!macroPage_) macroPage_ = std::make_unique<CWebMacroPage>(library_, store_, notifier_);
        return macroPage_.get();
    }
    // Macro.cfg offered for import: "" when it replaced the library, otherwise "problem:detail".
    std::string ImportMacros(const val& bytes) {
        const auto data = FromJs(bytes);
        const ImportCheck check = CheckMacroLibraryFile(data);
        if (check.problem != ImportProblem::None) return ProblemText(check);
        EndRecording();
        files_.WriteFlushed(library_.FilePath(), data.data(), data.size());
        return Reload();
    }
    // Everything of the data directory as one file, and back.
    val ExportAll() const {
        return ToJs(BuildArchive([this](std::string_view name) { return files_.Get("/data/" + std::string(name)); }));
    }
    std::string ImportAll(const val& bytes) {
        const auto data = FromJs(bytes);
        const ImportCheck check = CheckArchive(data);
        if (check.problem != ImportProblem::None) return ProblemText(check);
        EndRecording();
        const auto parts = SplitArchive(data);
        for (size_t i = 0; i < parts.size(); ++i)
            files_.WriteFlushed("/data/" + std::string(kArchivedFiles[i].name), parts[i].data(), parts[i].size());
        return Reload();
    }

private:
    static std::string ProblemText(const ImportCheck& check) {
        return std::string(ImportProblemName(check.problem)) + ":" + check.detail;
    }
    // Before an import replaces the files: a running recording is stored first (into the library
    // the import then replaces), so that it cannot be stored over the imported one later.
    void EndRecording() {
        if (macroPage_) macroPage_->Model().StopRecording();
    }
    // After an import: the profiles and the library read again from the files.
    std::string Reload() {
        store_.LoadSlots();
        const bool loaded = library_.LoadMacroLibrary();
        if (macroPage_) macroPage_->Model().FillCategory(macroPage_->Model().Category());
        return loaded ? "" : "unread:";
    }

    ApplyTraceResult Trace(const ProfileImage& profile, const MacroAssignments& assignments, const int* unplugBefore) const {
        CSimulatedMouse mouse;
        CHookState hook;
        CNoPointerSettings pointer;
        const ApplyData data{profile, assignments, library_};
        if (unplugBefore) {
            CUnplugBefore hid(mouse, static_cast<size_t>(*unplugBefore));
            return TraceApply(hid, data, hook, pointer, false);
        }
        CSimHidEnumerator hid(mouse);
        return TraceApply(hid, data, hook, pointer, false);
    }

    CWebFiles files_;
    CCollectingNotifier notifier_;
    CCountingClock clock_;
    CProfileStore store_;
    CMacroLibrary library_;
    std::unique_ptr<CWebMacroPage> macroPage_;
};

// ---- Texts ------------------------------------------------------------------------------------

// Loads a language file's bytes with the project's reader; the texts are then read by key.
bool LoadLanguage(const val& bytes, bool chinese) {
    const char* path = "/tmp/n640-language.xml";
    const auto data = FromJs(bytes);
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    std::fclose(f);
    const bool loaded = written && LanguageTable().LoadLanguageFile(u"/tmp/n640-language.xml");
    std::remove(path);
    SetUiChinese(chinese);
    return loaded;
}

std::string Text(const std::string& key) { return Utf16ToUtf8(LangText(key)); }

} // namespace
} // namespace n640

EMSCRIPTEN_BINDINGS(n640_core) {
    using namespace emscripten;
    using namespace n640;
    class_<CWebSimMouse>("SimMouse")
        .constructor<>()
        .function("setFeature", &CWebSimMouse::SetFeature)
        .function("getFeature", &CWebSimMouse::GetFeature)
        .function("output", &CWebSimMouse::Output)
        .function("setPlugged", &CWebSimMouse::SetPlugged)
        .function("plugged", &CWebSimMouse::Plugged)
        .function("vendorCaps", &CWebSimMouse::VendorCaps)
        .function("describe", &CWebSimMouse::Describe)
        .function("stateFile", &CWebSimMouse::StateFile)
        .function("loadStateFile", &CWebSimMouse::LoadStateFile)
        .function("setFirmwareVersion", &CWebSimMouse::SetFirmwareVersion)
        .function("protocolErrors", &CWebSimMouse::ProtocolErrors);
    class_<CWebWorkspace>("Workspace")
        .constructor<bool>()
        .function("putFile", &CWebWorkspace::PutFile)
        .function("file", &CWebWorkspace::File)
        .function("takeWritten", &CWebWorkspace::TakeWritten)
        .function("takeNotices", &CWebWorkspace::TakeNotices)
        .function("load", &CWebWorkspace::Load)
        .function("activeSlot", &CWebWorkspace::ActiveSlot)
        .function("selectSlot", &CWebWorkspace::SelectSlot)
        .function("profile", &CWebWorkspace::Profile)
        .function("dpiLevels", &CWebWorkspace::DpiLevels)
        .function("clickDpi", &CWebWorkspace::ClickDpi)
        .function("isDpiSelected", &CWebWorkspace::IsDpiSelected)
        .function("setReportRate", &CWebWorkspace::SetReportRate)
        .function("reportRate", &CWebWorkspace::ReportRate)
        .function("label", &CWebWorkspace::Label)
        .function("plan", &CWebWorkspace::Plan)
        .function("resultIfUnplugged", &CWebWorkspace::ResultIfUnplugged)
        .function("linkReports", &CWebWorkspace::LinkReports)
        .function("assignments", &CWebWorkspace::Assignments)
        .function("putProfile", &CWebWorkspace::PutProfile)
        .function("saveAfterApply", &CWebWorkspace::SaveAfterApply)
        .function("importProfile", &CWebWorkspace::Import)
        .function("exportProfile", &CWebWorkspace::Export)
        .function("macroPage", &CWebWorkspace::MacroPage, allow_raw_pointers())
        .function("importMacros", &CWebWorkspace::ImportMacros)
        .function("exportAll", &CWebWorkspace::ExportAll)
        .function("importAll", &CWebWorkspace::ImportAll);
    function("commandChannel", &CommandChannel);
    function("mouseIds", &MouseIds);
    function("firmwareOfAnswer", &FirmwareOfAnswer);
    function("firmwareQuery", &FirmwareQuery);
    function("dpiValues", &DpiValues);
    function("reportRates", &ReportRates);
    function("applyFailureText", &ApplyFailureTextOf);
    function("loadLanguage", &LoadLanguage);
    function("text", &Text);
}
