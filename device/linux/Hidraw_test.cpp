/*
 * Tests the hidraw backend against a fake /sys and /dev tree built in a temporary directory. The
 * cases cover uevent parsing, the numeric ordering of nodes, and the descriptor reaching the
 * enumerator either through the sysfs fallback or through an injected reader. They also cover
 * errno mapping and the exact messages that failing opens, probes, ioctls and writes leave.
 * Several tests drive the enumerator through CUSBDriver and use the simulated mouse's descriptors,
 * so the whole discovery path runs without hardware. The last test checks the sysfs loader search.
 */
#include "device/linux/Hidraw.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <system_error>

#include "device/RecordingLink.h"
#include "device/USBDriver.h"
#include "device/sim/SimulatedMouse.h"
#include "testing/TempDir.h"

namespace n640 {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// A fake /sys and /dev in a temporary directory.
class FakeSysfs : public ::testing::Test {
protected:
    // Only dev is created up front; sys exists only for what a test writes, so each test controls
    // exactly what enumeration sees.
    void SetUp() override {
        fs::create_directories(root / "dev");
    }

    // Parent directories are created as needed; the temporary ofstream flushes and closes at the
    // end of the statement, so the file is complete before the next line.
    void Write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // A hidraw node whose HID device shows these ids and this descriptor in sysfs.
    void AddHidraw(const std::string& name, const std::string& hidId, const std::vector<uint8_t>& descriptor) {
        // No /dev node is created; tests that need the open to succeed add one themselves.
        const fs::path device = root / "sys" / "class" / "hidraw" / name / "device";
        Write(device / "uevent", "DRIVER=hid-generic\nHID_ID=" + hidId + "\nHID_NAME=Test\n");
        Write(device / "report_descriptor", std::string(descriptor.begin(), descriptor.end()));
    }

    testing::CTempDir temp_;
    // temp_ is declared before root, so it is constructed first and root can take its path.
    fs::path root = temp_.path();
};

// Rejected inputs: no HID_ID line, only two fields, and a vendor field above 0xFFFF.
TEST(HidrawUevent, Ids) {
    const auto ids = ParseHidUevent("DRIVER=x\nHID_ID=0003:00003F1C:00005C21\n");
    ASSERT_TRUE(ids);
    EXPECT_EQ(ids->vendorId, 0x3F1C);
    EXPECT_EQ(ids->productId, 0x5C21);
    EXPECT_FALSE(ParseHidUevent("HID_NAME=x\n"));
    EXPECT_FALSE(ParseHidUevent("HID_ID=0003:00003F1C\n"));
    EXPECT_FALSE(ParseHidUevent("HID_ID=0003:00013F1C:00005C21\n"));
}

TEST_F(FakeSysfs, DiscoveryFindsTheVendorInterface) {
    // Nodes are added out of numeric order to show that the result is sorted by N, not by name or
    // directory order.
    AddHidraw("hidraw10", "0003:00003F1C:00005C21", SimVendorDescriptor());
    AddHidraw("hidraw2", "0003:00003F1C:00005C21", SimBootMouseDescriptor());
    AddHidraw("hidraw1", "0003:0000046D:0000C52B", SimVendorDescriptor());  // another maker's device
    // A class/hidraw entry not named hidrawN must be ignored by InterfacePaths.
    Write(root / "sys" / "class" / "hidraw" / "notes" / "x", "");
    CHidrawEnumerator hid((root / "sys").string(), (root / "dev").string());
    const std::string dev = (root / "dev").string();
    EXPECT_THAT(hid.InterfacePaths(), ElementsAre(dev + "/hidraw1", dev + "/hidraw2", dev + "/hidraw10"));
    // No /dev node exists yet, so the descriptor can only come from the sysfs report_descriptor
    // fallback.
    const auto caps = hid.FeatureValueCaps(dev + "/hidraw10");
    ASSERT_TRUE(caps);
    ASSERT_EQ(caps->size(), 1u);
    EXPECT_EQ((*caps)[0].usage, 0x22);

    // The node itself is missing: the mouse is recognised but cannot be opened.
    CLinkLog log;
    CRecordingClock clock(log);
    CUSBDriver link(hid, clock);
    // The mouse is found through sysfs, but open() of the missing node yields ENOENT, which the
    // test expects to surface as NotFound.
    EXPECT_FALSE(link.Open());
    EXPECT_EQ(link.LastError().kind, Failure::NotFound);

    // A node that can be opened (a plain file here) is opened for both handles.
    Write(root / "dev" / "hidraw10", "");
    ASSERT_TRUE(link.Open());
    EXPECT_EQ(link.ReportId(), kSimReportId);
    EXPECT_EQ(link.ReportCount(), kSimFeatureReportCount);
    // A regular file opens read-write but rejects the feature ioctl, so the firmware query must
    // fail.
    EXPECT_FALSE(link.GetFirmwareVersion());  // a plain file takes no feature report
}

TEST(HidrawOpen, ErrorReasons) {
    EXPECT_EQ(FailureOfErrno(EACCES), Failure::AccessDenied);
    EXPECT_EQ(FailureOfErrno(EPERM), Failure::AccessDenied);
    EXPECT_EQ(FailureOfErrno(ENOENT), Failure::NotFound);
    EXPECT_EQ(FailureOfErrno(ENODEV), Failure::NotFound);
    // EBUSY is not one of the mapped errors, so it becomes Other.
    EXPECT_EQ(FailureOfErrno(EBUSY), Failure::Other);
}

TEST_F(FakeSysfs, PermissionDeniedIsReportedAsSuch) {
    // Root bypasses permission bits, so the open would succeed and the check would be meaningless.
    if (::geteuid() == 0) GTEST_SKIP() << "root opens any file";
    AddHidraw("hidraw0", "0003:00003F1C:00005C21", SimVendorDescriptor());
    Write(root / "dev" / "hidraw0", "");
    // With no permission bits the open fails with EACCES, which the test expects as AccessDenied
    // with the exact "open (path): reason" text.
    fs::permissions(root / "dev" / "hidraw0", fs::perms::none);
    CHidrawEnumerator hid((root / "sys").string(), (root / "dev").string());
    CLinkLog log;
    CRecordingClock clock(log);
    CUSBDriver link(hid, clock);
    EXPECT_FALSE(link.Open());
    EXPECT_EQ(link.LastError().kind, Failure::AccessDenied);
    EXPECT_EQ(link.LastError().message,
              "open (" + (root / "dev").string() + "/hidraw0): " + std::generic_category().message(EACCES));
}

// A node that takes no HID ioctl and no write (/dev/full): each failed call is named with errno.
TEST_F(FakeSysfs, FailedCallsAreNamedWithTheSystemsReason) {
    AddHidraw("hidraw0", "0003:00003F1C:00005C21", SimVendorDescriptor());
    // /dev/full rejects the HID ioctls (ENOTTY) and fails every write with ENOSPC, so each call's
    // message can be checked against its errno.
    fs::create_symlink("/dev/full", root / "dev" / "hidraw0");
    CHidrawEnumerator hid((root / "sys").string(), (root / "dev").string());
    CLinkLog log;
    CRecordingClock clock(log);
    CUSBDriver link(hid, clock);
    ASSERT_TRUE(link.Open());
    EXPECT_FALSE(link.SetDpiLevelValue(3));
    EXPECT_EQ(link.LastError().message, "ioctl (SFEATURE): " + std::generic_category().message(ENOTTY));
    std::array<uint8_t, kFeatureBufferSize> reply{};
    EXPECT_FALSE(link.ReadFeature(reply));
    EXPECT_EQ(link.LastError().message, "ioctl (GFEATURE): " + std::generic_category().message(ENOTTY));
    const uint8_t data[kOutputDataSize] = {1};
    EXPECT_FALSE(link.WriteOne(data, sizeof data));
    EXPECT_EQ(link.LastError().message, "write (output report): " + std::generic_category().message(ENOSPC));
}

TEST_F(FakeSysfs, DescriptorComesFromTheReaderPort) {
    // The reader records each node it is asked about and hands back a two-byte descriptor for
    // hidraw3 that the parser must reject.
    struct Reader : IHidrawDescriptorReader {
        std::vector<std::string> asked;
        std::optional<std::vector<uint8_t>> ReadDescriptor(const std::string& node, const std::string&) override {
            asked.push_back(node);
            if (node.find("hidraw3") != std::string::npos) return std::vector<uint8_t>{0x06, 0x01};  // malformed
            return SimVendorDescriptor();
        }
    } reader;
    CHidrawEnumerator hid((root / "sys").string(), (root / "dev").string(), &reader);
    // Paths under /x need no sysfs entry because this reader ignores the device directory it is
    // given.
    EXPECT_TRUE(hid.FeatureValueCaps("/x/hidraw0"));
    EXPECT_FALSE(hid.FeatureValueCaps("/x/hidraw3"));
    EXPECT_THAT(reader.asked, ElementsAre("/x/hidraw0", "/x/hidraw3"));
}

// A probe that fails leaves its reason, as a failed open does: the call, the file and why.
TEST_F(FakeSysfs, FailedProbesSayWhy) {
    // This reader has nothing for hidraw5 and a malformed descriptor for every other node, so each
    // FeatureValueCaps failure path can be reached.
    struct Reader : IHidrawDescriptorReader {
        std::optional<std::vector<uint8_t>> ReadDescriptor(const std::string& node, const std::string&) override {
            if (node.find("hidraw5") != std::string::npos) return std::nullopt;
            return std::vector<uint8_t>{0x06, 0x01};  // malformed
        }
    } reader;
    // A uevent with no HID_ID line, for the "uevent without ids" case.
    Write(root / "sys" / "class" / "hidraw" / "hidraw4" / "device" / "uevent", "DRIVER=hid-generic\nHID_NAME=x\n");
    CHidrawEnumerator hid((root / "sys").string(), (root / "dev").string(), &reader);
    struct Case {
        const char* what;
        std::function<bool()> probe;
        Failure kind;
        std::vector<std::string> said;
    };
    // Each case runs one failing probe and lists fragments that must appear in the message, so
    // wording around them may change.
    const Case cases[] = {
        {"no sysfs entry", [&] { return hid.Attributes("/dev/hidraw9").has_value(); }, Failure::NotFound,
         {"read (", "hidraw9/device/uevent): ", "No such file or directory"}},
        {"uevent without ids", [&] { return hid.Attributes("/dev/hidraw4").has_value(); }, Failure::Other,
         {"hidraw4/device/uevent): no HID_ID line"}},
        {"no descriptor", [&] { return hid.FeatureValueCaps("/dev/hidraw5").has_value(); }, Failure::Other,
         {"report descriptor (/dev/hidraw5): neither"}},
        {"malformed descriptor", [&] { return hid.FeatureValueCaps("/dev/hidraw6").has_value(); },
         Failure::Other, {"report descriptor (/dev/hidraw6): not a valid report descriptor"}},
    };
    for (const Case& c : cases) {
        // Labels any failure with the case name, since the loop shares one set of assertions.
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.probe());
        const PortError error = hid.LastError();
        EXPECT_EQ(error.kind, c.kind);
        for (const std::string& part : c.said) EXPECT_NE(error.message.find(part), std::string::npos) << error.message;
    }
}

TEST_F(FakeSysfs, LoaderByUsbIds) {
    // A device whose ids do not match and an interface directory with no id files must both leave
    // the search false.
    Write(root / "sys" / "bus" / "usb" / "devices" / "1-1" / "idVendor", "3f1c\n");
    Write(root / "sys" / "bus" / "usb" / "devices" / "1-1" / "idProduct", "5c21\n");
    Write(root / "sys" / "bus" / "usb" / "devices" / "1-1:1.0" / "bInterfaceClass", "03\n");
    CSysfsLoaderSearch search((root / "sys").string());
    EXPECT_FALSE(search.LoaderPresent());
    // Once this device is added the search must succeed, so these hex ids are the ones
    // LoaderPresent compares against.
    Write(root / "sys" / "bus" / "usb" / "devices" / "2-3" / "idVendor", "04d9\n");
    Write(root / "sys" / "bus" / "usb" / "devices" / "2-3" / "idProduct", "8022\n");
    EXPECT_TRUE(search.LoaderPresent());
    // A root with no bus/usb/devices directory gives false instead of throwing.
    EXPECT_FALSE(CSysfsLoaderSearch((root / "nothing").string()).LoaderPresent());
}

} // namespace
} // namespace n640
