/*
 * Implements the Linux HID backend over hidraw. CHidrawEnumerator lists the hidraw nodes named
 * under sysfs class/hidraw and finds each node's sysfs directory from the node's file name alone.
 * It reads the vendor and product ids from that directory's uevent, and takes feature value caps
 * from the report descriptor supplied by an injectable reader. It opens nodes into CHidrawHandle
 * objects, which send feature reports through ioctl and output reports through write(). Every
 * failing probe or open leaves a PortError in lastError_ for LastError(). CSysfsLoaderSearch
 * separately scans sysfs USB devices for the loader's ids.
 */
#include "device/linux/Hidraw.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "device/HidDescriptor.h"
#include "device/PlatformHid.h"

namespace n640 {
namespace fs = std::filesystem;

namespace {

// The whole file; nullopt when it cannot be opened, with the reason in *error when asked for.
std::optional<std::string> ReadText(const fs::path& path, int* error = nullptr) {
    // errno is cleared first so a value left by an earlier call is not reported; if the stream
    // fails without setting errno, the error falls back to EIO.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = errno ? errno : EIO;
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The number of a "hidrawN" name, or -1.
long HidrawNumber(const std::string& name) {
    // rfind at position 0 is a prefix test; a bare "hidraw" with no digits is rejected.
    if (name.rfind("hidraw", 0) != 0 || name.size() == 6) return -1;
    long n = 0;
    for (size_t i = 6; i < name.size(); ++i) {
        // Checking n before the next multiply keeps it far below the range of long, so a very long
        // digit run returns -1 instead of overflowing; "hidraw12" gives 12, "hidraw1a" and
        // "hidraw-1" give -1.
        if (name[i] < '0' || name[i] > '9' || n > 1000000) return -1;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

// Owns one file descriptor and closes it on destruction when it is non-negative; copying is
// deleted so the descriptor is closed exactly once, on every return path.
class CFd {
public:
    explicit CFd(int fd) : fd_(fd) {}
    ~CFd() { if (fd_ >= 0) ::close(fd_); }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Handle over one open hidraw descriptor, owned through CFd; a failing call returns false or
// Failed and leaves a message naming the call and the reason in lastError_.
class CHidrawHandle final : public IHidHandle {
public:
    explicit CHidrawHandle(int fd) : fd_(fd) {}
    bool SetFeature(const uint8_t* report, size_t len) override {
        // Null, empty and over-kMaxReport reports are refused before the ioctl, because
        // HIDIOCSFEATURE(len) puts the length into the request number.
        if (report == nullptr || len == 0 || len > kMaxReport) return Refuse("ioctl (SFEATURE)", len);
        std::vector<uint8_t> buffer(report, report + len);
        return ::ioctl(fd_.get(), HIDIOCSFEATURE(len), buffer.data()) >= 0 || Fail("ioctl (SFEATURE)", errno);
    }
    bool GetFeature(uint8_t* report, size_t len) override {
        if (report == nullptr || len == 0 || len > kMaxReport) return Refuse("ioctl (GFEATURE)", len);
        // The kernel fills report in place; as with hidraw feature reads, report[0] must already
        // hold the report id the caller wants.
        return ::ioctl(fd_.get(), HIDIOCGFEATURE(len), report) >= 0 || Fail("ioctl (GFEATURE)", errno);
    }
    HidWriteStatus Write(const uint8_t* report, size_t len) override {
        ssize_t written;
        // The write is retried only when a signal interrupts it; a short write is a failure whose
        // message gives both counts, such as "10 of 33 bytes written".
        do {
            written = ::write(fd_.get(), report, len);
        } while (written < 0 && errno == EINTR);
        if (written == static_cast<ssize_t>(len)) return HidWriteStatus::Done;
        if (written < 0) {
            Fail("write (output report)", errno);
        } else {
            lastError_ = "write (output report): " + std::to_string(written) + " of " + std::to_string(len) +
                         " bytes written";
        }
        return HidWriteStatus::Failed;
    }
    // Writes to hidraw finish before write() returns; nothing is ever left pending.
    bool WaitPendingWrite(uint32_t) override {
        // Write returns only Done or Failed, so any call to this wait is an error.
        lastError_ = "wait for a pending write: hidraw leaves no write pending";
        return false;
    }
    PortError LastError() const override { return PortError::Said(lastError_); }

private:
    static constexpr size_t kMaxReport = 4096;
    bool Fail(const char* call, int error) {
        lastError_ = std::string(call) + ": " + std::generic_category().message(error);
        return false;
    }
    bool Refuse(const char* call, size_t len) {
        lastError_ = std::string(call) + ": a report of " + std::to_string(len) + " bytes is refused";
        return false;
    }

    CFd fd_;
    std::string lastError_;
};

} // namespace

// Used both for the open() of a node and for reading a uevent file; an error code of 0 falls into
// Other.
Failure FailureOfErrno(int error) {
    switch (error) {
    case EACCES:
    case EPERM: return Failure::AccessDenied;
    case ENOENT:
    case ENODEV:
    case ENXIO: return Failure::NotFound;
    default: return Failure::Other;
    }
}

// Only the first HID_ID line decides: if it is malformed the result is nullopt without looking
// further.
std::optional<HidIds> ParseHidUevent(const std::string& uevent) {
    std::istringstream lines(uevent);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("HID_ID=", 0) != 0) continue;
        unsigned bus = 0, vendor = 0, product = 0;
        char tail = 0;
        // The extra %c makes any trailing character count as a fourth field, so only exactly three
        // fields pass; getline has already removed the newline. "0003:00003F1C:00005C21" gives
        // vendor 0x3F1C, product 0x5C21.
        if (std::sscanf(line.c_str() + 7, "%x:%x:%x%c", &bus, &vendor, &product, &tail) != 3) return std::nullopt;
        // Ids are 16-bit, so a field such as 00013F1C is rejected instead of truncated.
        if (vendor > 0xFFFF || product > 0xFFFF) return std::nullopt;
        return HidIds{static_cast<uint16_t>(vendor), static_cast<uint16_t>(product)};
    }
    return std::nullopt;
}

// O_NONBLOCK keeps the open from waiting on the device, and read-only access is enough for the
// descriptor ioctls.
std::optional<std::vector<uint8_t>> CHidrawDescriptorReader::ReadDescriptor(const std::string& devNode,
                                                                            const std::string& hidDeviceDir) {
    CFd fd(::open(devNode.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() >= 0) {
        int size = 0;
        hidraw_report_descriptor descriptor{};
        // The size must fit hidraw_report_descriptor's value array before HIDIOCGRDESC may fill
        // it.
        if (::ioctl(fd.get(), HIDIOCGRDESCSIZE, &size) >= 0 && size >= 0 && size <= HID_MAX_DESCRIPTOR_SIZE) {
            descriptor.size = static_cast<uint32_t>(size);
            if (::ioctl(fd.get(), HIDIOCGRDESC, &descriptor) >= 0)
                return std::vector<uint8_t>(descriptor.value, descriptor.value + size);
        }
    }
    // Any failure on the node, including a refused open, falls back to the kernel's sysfs copy,
    // read whole as raw bytes; nullopt only when both sources fail.
    const std::optional<std::string> text = ReadText(fs::path(hidDeviceDir) / "report_descriptor");
    if (!text) return std::nullopt;
    return std::vector<uint8_t>(text->begin(), text->end());
}

// A null reader selects the member defaultReader_; a supplied reader is not owned and must outlive
// the enumerator.
CHidrawEnumerator::CHidrawEnumerator(std::string sysfsRoot, std::string devRoot, IHidrawDescriptorReader* reader)
    : sysfsRoot_(std::move(sysfsRoot)), devRoot_(std::move(devRoot)), reader_(reader ? reader : &defaultReader_) {}

std::vector<std::string> CHidrawEnumerator::InterfacePaths() {
    std::vector<std::pair<long, std::string>> found;
    std::error_code ec;
    // The error_code overload turns a missing class/hidraw directory into an empty list instead of
    // an exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(sysfsRoot_) / "class" / "hidraw", ec)) {
        const std::string name = entry.path().filename().string();
        const long n = HidrawNumber(name);
        if (n >= 0) found.emplace_back(n, devRoot_ + "/" + name);
    }
    // Sorting by the parsed number puts hidraw2 before hidraw10, which a string sort would not.
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (auto& [n, path] : found) paths.push_back(std::move(path));
    return paths;
}

// Only the file name of path is used, so "/x/hidraw3" and "/dev/hidraw3" map to the same sysfs
// directory.
std::string CHidrawEnumerator::HidDeviceDir(const std::string& path) const {
    const std::string name = fs::path(path).filename().string();
    return (fs::path(sysfsRoot_) / "class" / "hidraw" / name / "device").string();
}

// A missing uevent maps through errno (ENOENT gives NotFound); a readable uevent without a valid
// HID_ID line gives Other.
std::optional<HidIds> CHidrawEnumerator::Attributes(const std::string& path) {
    const fs::path file = fs::path(HidDeviceDir(path)) / "uevent";
    int error = 0;
    const std::optional<std::string> uevent = ReadText(file, &error);
    if (!uevent) {
        lastError_ = {FailureOfErrno(error), "read (" + file.string() + "): " + std::generic_category().message(error)};
        return std::nullopt;
    }
    std::optional<HidIds> ids = ParseHidUevent(*uevent);
    if (!ids) lastError_ = {Failure::Other, "read (" + file.string() + "): no HID_ID line with USB ids"};
    return ids;
}

// The two failures, no descriptor from either source and a descriptor the parser rejects, get
// distinct messages, both of kind Other.
std::optional<std::vector<HidValueCap>> CHidrawEnumerator::FeatureValueCaps(const std::string& path) {
    const std::optional<std::vector<uint8_t>> descriptor = reader_->ReadDescriptor(path, HidDeviceDir(path));
    if (!descriptor) {
        lastError_ = {Failure::Other, "report descriptor (" + path + "): neither the node nor sysfs gives it"};
        return std::nullopt;
    }
    HidDescriptorInfo info = ParseReportDescriptor(descriptor->data(), descriptor->size());
    if (!info.ok) {
        lastError_ = {Failure::Other, "report descriptor (" + path + "): not a valid report descriptor"};
        return std::nullopt;
    }
    return std::move(info.featureValueCaps);
}

std::unique_ptr<IHidHandle> CHidrawEnumerator::Open(const std::string& path, HidAccess) {
    // Feature reports go both ways on either handle, so both are opened for reading and writing.
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        // errno is saved at once because building the message strings may change it.
        const int error = errno;
        lastError_ = {FailureOfErrno(error), "open (" + path + "): " + std::generic_category().message(error)};
        return nullptr;
    }
    return std::make_unique<CHidrawHandle>(fd);
}

// Stops at the first USB device whose hex idVendor and idProduct both match; entries lacking
// either file, such as interface directories, are skipped, and a missing devices directory yields
// false.
bool CSysfsLoaderSearch::LoaderPresent() {
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(sysfsRoot_) / "bus" / "usb" / "devices", ec)) {
        const std::optional<std::string> vendor = ReadText(entry.path() / "idVendor");
        const std::optional<std::string> product = ReadText(entry.path() / "idProduct");
        if (!vendor || !product) continue;
        unsigned v = 0, p = 0;
        if (std::sscanf(vendor->c_str(), "%x", &v) == 1 && std::sscanf(product->c_str(), "%x", &p) == 1 &&
            v == kLoaderVendorId && p == kLoaderProductId)
            return true;
    }
    return false;
}

// The enumerator uses its default roots, /sys and /dev.
std::unique_ptr<IHidEnumerator> MakePlatformHidEnumerator() {
    return std::make_unique<CHidrawEnumerator>();
}

// The search uses its default sysfs root, /sys.
std::unique_ptr<ILoaderSearch> MakePlatformLoaderSearch() {
    return std::make_unique<CSysfsLoaderSearch>();
}

} // namespace n640
