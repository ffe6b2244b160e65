// A small X11 window for the end-to-end test of `n640ctl watch`: it carries the WM_CLASS, title and
// process id that are given, and stays until it is killed.
//   X11TestWindow INSTANCE CLASS TITLE   shows the window
//   X11TestWindow INSTANCE CLASS TITLE compound
//                                        the same with TITLE's bytes as a COMPOUND_TEXT WM_NAME
//                                        and no _NET_WM_NAME (an older client's way)
//   X11TestWindow --wait-wm              waits (up to 10 s) until a window manager tells the
//                                        active window; status 0 when one does

#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r != nullptr ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

bool ManagerTellsActiveWindow(xcb_connection_t* c, xcb_window_t root) {
    const xcb_atom_t active = Atom(c, "_NET_ACTIVE_WINDOW");
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, Atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096), nullptr);
    bool found = false;
    if (r != nullptr) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
        const int n = xcb_get_property_value_length(r) / 4;
        for (int i = 0; i < n; ++i) found = found || atoms[i] == active;
    }
    std::free(r);
    return found;
}

} // namespace

int main(int argc, char** argv) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "X11TestWindow: no X display\n");
        xcb_disconnect(c);
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (argc == 2 && std::strcmp(argv[1], "--wait-wm") == 0) {
        bool found = false;
        for (int i = 0; i < 200 && !found; ++i) {
            found = ManagerTellsActiveWindow(c, screen->root);
            if (!found) usleep(50 * 1000);
        }
        xcb_disconnect(c);
        if (!found) std::fprintf(stderr, "X11TestWindow: no window manager tells the active window\n");
        return found ? 0 : 1;
    }
    const bool compound = argc == 5 && std::strcmp(argv[4], "compound") == 0;
    if (argc != 4 && !compound) {
        xcb_disconnect(c);
        std::fprintf(stderr, "usage: X11TestWindow INSTANCE CLASS TITLE [compound] | --wait-wm\n");
        return 2;
    }
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {screen->white_pixel};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 10, 10, 200, 100, 1,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
    std::string wmClass = std::string(argv[1]) + '\0' + argv[2] + '\0';
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(wmClass.size()), wmClass.data());
    const char* title = argv[3];
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
                        compound ? Atom(c, "COMPOUND_TEXT") : static_cast<xcb_atom_t>(XCB_ATOM_STRING), 8,
                        static_cast<uint32_t>(std::strlen(title)), title);
    if (!compound) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, Atom(c, "_NET_WM_NAME"), Atom(c, "UTF8_STRING"), 8,
                            static_cast<uint32_t>(std::strlen(title)), title);
    }
    const uint32_t pid = static_cast<uint32_t>(getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, Atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    xcb_map_window(c, window);
    xcb_flush(c);
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) std::free(event);
    xcb_disconnect(c);
    return 0;
}
