// The Linux download port's own temporary file: created exclusively, never through a name someone
// put in its place; a body that cannot be stored is the file's failure, not the network's.

#include "update/HttpDownloader.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/File.h"
#include "platform/Text.h"
#include "testing/TempDir.h"

namespace n640 {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(LinuxHttpDownloader, NeverWritesThroughALinkPlantedAsItsTemporaryFile) {
    const testing::CTempDir temp;
    const fs::path& dir = temp.path();
    std::ofstream(dir / "victim") << "precious";
    const fs::path file = dir / "update.xml";
    fs::create_symlink(dir / "victim", TemporaryFileFor(file));

    // Port 1 of this machine: nothing is fetched from anywhere else, and nothing gets that far.
    CHttpDownloader downloader(HttpDownloadLimits{500, 500});
    EXPECT_FALSE(downloader.Download(u"http://127.0.0.1:1/update.xml", file));
    EXPECT_NE(downloader.LastError().message.find("File exists"), std::string::npos) << downloader.LastError().message;
    EXPECT_EQ(ReadText(dir / "victim"), "precious");
    EXPECT_FALSE(fs::exists(file));
}

// Answers one request on 127.0.0.1 with a 200 and body, then closes.
class COneAnswer {
public:
    explicit COneAnswer(std::string body) : body_(std::move(body)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            char request[4096];
            (void)::recv(client, request, sizeof request, 0);
            const std::string answer =
                "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
            for (size_t sent = 0; sent < answer.size();) {
                const ssize_t n = ::send(client, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
            ::close(client);
        });
    }
    ~COneAnswer() {
        ::shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }
    int port() const { return port_; }

private:
    std::string body_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// The disk fills up while the body arrives (here: the process's limit on a file's size): the
// download fails as a file's failure with the system's words, and leaves neither the file nor its
// temporary file.
TEST(LinuxHttpDownloader, ABodyThatCannotBeStoredIsNotANetworkFailure) {
    const testing::CTempDir temp;
    const fs::path file = temp.path() / "image.bin";
    COneAnswer server(std::string(200000, 'b'));
    ASSERT_NE(server.port(), 0);
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const struct rlimit small = {50000, old.rlim_max};
    void (*const previous)(int) = ::signal(SIGXFSZ, SIG_IGN);  // a write over the limit then fails with EFBIG
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    CHttpDownloader downloader(HttpDownloadLimits{5000, 20000});
    const std::u16string address = u"http://127.0.0.1:" + Ascii16(std::to_string(server.port())) + u"/image.bin";
    const bool downloaded = downloader.Download(address, file);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, previous);
    EXPECT_FALSE(downloaded);
    EXPECT_EQ(downloader.LastError().kind, Failure::Other);
    EXPECT_NE(downloader.LastError().message.find(std::strerror(EFBIG)), std::string::npos)
        << downloader.LastError().message;
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(TemporaryFileFor(file)));
}

} // namespace
} // namespace n640
