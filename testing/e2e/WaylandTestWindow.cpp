// A small Wayland window (xdg-shell toplevel) for the end-to-end tests of `n640ctl watch` under
// Wayland compositors: it carries the app id and title that are given, prints "shown" once the
// compositor has configured and mapped it, and reads commands on its standard input:
//   title TEXT   sets a new title
// It ends at the end of its input or when the compositor closes it.
//   WaylandTestWindow APP_ID TITLE

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "xdg-shell-client-protocol.h"

namespace {

struct Window {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wmBase = nullptr;
    wl_surface* surface = nullptr;
    wl_buffer* buffer = nullptr;
    bool configured = false;
    bool closed = false;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* w = static_cast<Window*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0)
        w->compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        w->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0)
        w->wmBase = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {OnGlobal, OnGlobalRemove};

void OnPing(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener kWmBase = {OnPing};

void OnSurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
    auto* w = static_cast<Window*>(data);
    xdg_surface_ack_configure(surface, serial);
    wl_surface_attach(w->surface, w->buffer, 0, 0);
    wl_surface_commit(w->surface);
    w->configured = true;
}
const xdg_surface_listener kSurface = {OnSurfaceConfigure};

void OnToplevelConfigure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {}
void OnToplevelClose(void* data, xdg_toplevel*) { static_cast<Window*>(data)->closed = true; }
void OnToplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void OnToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevel = {OnToplevelConfigure, OnToplevelClose, OnToplevelBounds, OnToplevelCapabilities};

// A grey buffer of WIDTH x HEIGHT in shared memory.
wl_buffer* MakeBuffer(wl_shm* shm, int width, int height) {
    const int stride = width * 4, size = stride * height;
    const int fd = memfd_create("n640-test-window", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, size) != 0) return nullptr;
    void* pixels = mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) return nullptr;
    std::memset(pixels, 0x80, static_cast<size_t>(size));
    munmap(pixels, static_cast<size_t>(size));
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: WaylandTestWindow APP_ID TITLE\n");
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "WaylandTestWindow: no Wayland compositor\n");
        return 1;
    }
    Window w;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistry, &w);
    wl_display_roundtrip(display);
    if (w.compositor == nullptr || w.shm == nullptr || w.wmBase == nullptr) {
        std::fprintf(stderr, "WaylandTestWindow: the compositor lacks wl_compositor, wl_shm or xdg_wm_base\n");
        return 1;
    }
    xdg_wm_base_add_listener(w.wmBase, &kWmBase, &w);
    w.buffer = MakeBuffer(w.shm, 320, 200);
    if (w.buffer == nullptr) {
        std::fprintf(stderr, "WaylandTestWindow: no shared memory for the buffer\n");
        return 1;
    }
    w.surface = wl_compositor_create_surface(w.compositor);
    xdg_surface* surface = xdg_wm_base_get_xdg_surface(w.wmBase, w.surface);
    xdg_surface_add_listener(surface, &kSurface, &w);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(surface);
    xdg_toplevel_add_listener(toplevel, &kToplevel, &w);
    xdg_toplevel_set_app_id(toplevel, argv[1]);
    xdg_toplevel_set_title(toplevel, argv[2]);
    wl_surface_commit(w.surface);
    while (!w.configured && wl_display_dispatch(display) >= 0) {
    }
    wl_display_roundtrip(display);
    std::printf("shown\n");
    std::fflush(stdout);

    std::string pending;
    while (!w.closed) {
        wl_display_flush(display);
        pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) break;
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && wl_display_dispatch(display) < 0) break;
        if ((fds[1].revents & (POLLIN | POLLHUP)) != 0) {
            char chunk[256];
            const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
            if (n <= 0) break;
            pending.append(chunk, static_cast<size_t>(n));
            for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
                const std::string line = pending.substr(0, end);
                if (line.rfind("title ", 0) == 0) {
                    xdg_toplevel_set_title(toplevel, line.c_str() + 6);
                    wl_surface_commit(w.surface);
                }
            }
        }
    }
    xdg_toplevel_destroy(toplevel);
    xdg_surface_destroy(surface);
    wl_surface_destroy(w.surface);
    wl_buffer_destroy(w.buffer);
    wl_display_disconnect(display);
    return 0;
}
