// The WinHTTP downloader against a server of the test's own on 127.0.0.1: the size cap holds while
// reading, the whole transfer has one deadline, and a failed local write is told apart.

#include "update/HttpDownloader.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "testing/TempDir.h"

namespace n640 {
namespace {

// Answers every connection with answer(socket), one at a time, until destroyed.
class CLocalServer {
public:
    explicit CLocalServer(std::function<void(SOCKET)> answer) : answer_(std::move(answer)) {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        listen_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        int length = sizeof address;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        ::listen(listen_, 4);
        thread_ = std::thread([this] {
            for (;;) {
                SOCKET client = accept(listen_, nullptr, nullptr);
                if (client == INVALID_SOCKET) return;
                if (stop_.load()) {
                    closesocket(client);
                    return;
                }
                // A client that stopped reading must not hold the server (and the test) forever.
                const DWORD sendLimitMs = 2000;
                setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&sendLimitMs),
                           sizeof sendLimitMs);
                char request[4096];
                recv(client, request, sizeof request, 0);
                answer_(client);
                closesocket(client);
            }
        });
    }
    ~CLocalServer() {
        // Wakes the waiting accept with a connection of our own rather than relying on a close
        // from another thread to end it.
        stop_.store(true);
        SOCKET wake = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<u_short>(port_));
        connect(wake, reinterpret_cast<sockaddr*>(&address), sizeof address);
        thread_.join();
        closesocket(wake);
        closesocket(listen_);
        WSACleanup();
    }
    std::u16string Address() const {
        const std::string text = "http://127.0.0.1:" + std::to_string(port_) + "/fw.bin";
        return std::u16string(text.begin(), text.end());
    }

private:
    std::function<void(SOCKET)> answer_;
    SOCKET listen_ = INVALID_SOCKET;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

bool SendAll(SOCKET s, const std::string& bytes) {
    return send(s, bytes.data(), static_cast<int>(bytes.size()), 0) == static_cast<int>(bytes.size());
}

const std::string kOpenEnded = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";

TEST(WinHttpDownloader, AnAnswerBeyondTheCapIsStoppedWhileReading) {
    // Without a length: the server would send 64 MiB, the cap is 1 MiB.
    std::atomic<size_t> sent{0};
    CLocalServer server([&](SOCKET s) {
        SendAll(s, kOpenEnded);
        const std::string chunk(65536, 'x');
        for (int i = 0; i < 1024 && SendAll(s, chunk); ++i) sent += chunk.size();
    });
    testing::CTempDir dir;
    CHttpDownloader downloader(HttpDownloadLimits{10000, 60000, uint64_t{1} << 20});
    EXPECT_FALSE(downloader.Download(server.Address(), dir / "fw.bin"));
    EXPECT_NE(downloader.LastError().message.find("larger than 1048576"), std::string::npos) << downloader.LastError().message;
    EXPECT_EQ(downloader.LastError().kind, Failure::Network);
    EXPECT_FALSE(std::filesystem::exists(dir / "fw.bin"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));  // no temporary file either
}

TEST(WinHttpDownloader, AnAnnouncedLengthBeyondTheCapIsNotRead) {
    CLocalServer server([](SOCKET s) {
        SendAll(s, "HTTP/1.1 200 OK\r\nContent-Length: 2097152\r\nConnection: close\r\n\r\n");
        SendAll(s, std::string(2097152, 'x'));
    });
    testing::CTempDir dir;
    CHttpDownloader downloader(HttpDownloadLimits{10000, 60000, uint64_t{1} << 20});
    EXPECT_FALSE(downloader.Download(server.Address(), dir / "fw.bin"));
    EXPECT_NE(downloader.LastError().message.find("2097152 bytes is larger"), std::string::npos) << downloader.LastError().message;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(WinHttpDownloader, ATricklingServerMeetsTheDeadlineOfTheWholeTransfer) {
    // A byte every 50 ms for up to 20 s: each read is quick, the whole is not.
    std::atomic<bool> done{false};
    CLocalServer server([&](SOCKET s) {
        SendAll(s, kOpenEnded);
        for (int i = 0; i < 400 && !done.load() && SendAll(s, "x"); ++i) Sleep(50);
    });
    testing::CTempDir dir;
    CHttpDownloader downloader(HttpDownloadLimits{10000, 1000, uint64_t{16} << 20});
    EXPECT_FALSE(downloader.Download(server.Address(), dir / "fw.bin"));
    done.store(true);
    EXPECT_NE(downloader.LastError().message.find("time limit of 1000 ms"), std::string::npos) << downloader.LastError().message;
    EXPECT_FALSE(std::filesystem::exists(dir / "fw.bin"));
}

TEST(WinHttpDownloader, AWholeAnswerArrivesAndAFailedLocalWriteIsToldApart) {
    const std::string body(300000, 'b');
    CLocalServer server([&](SOCKET s) {
        SendAll(s, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                       "\r\nConnection: close\r\n\r\n" + body);
    });
    testing::CTempDir dir;
    CHttpDownloader downloader;
    ASSERT_TRUE(downloader.Download(server.Address(), dir / "fw.bin")) << downloader.LastError().message;
    EXPECT_EQ(testing::ReadBytes(dir / "fw.bin").size(), body.size());

    // A folder that does not exist stands for one that may not be written.
    EXPECT_FALSE(downloader.Download(server.Address(), dir / "absent" / "fw.bin"));
    EXPECT_EQ(downloader.LastError().kind, Failure::Other);
    EXPECT_NE(downloader.LastError().message.find("CreateFileW"), std::string::npos) << downloader.LastError().message;
}

} // namespace
} // namespace n640
