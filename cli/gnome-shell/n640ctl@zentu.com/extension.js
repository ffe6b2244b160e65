// Tells `n640ctl watch` which window is in front. GNOME Shell offers ordinary programs no way to
// know, so this extension puts one on the session bus, on the Shell's own connection:
// com.zentu.N640ctl.FrontWindow at /com/zentu/N640ctl/FrontWindow, with the method Get and the
// signal Changed (window class, class instance, title, process id, desktop), and Closing when
// the extension is turned off. Nothing is logged or kept.
'use strict';

const { Gio, GLib, Meta } = imports.gi;

const PATH = '/com/zentu/N640ctl/FrontWindow';
const INTERFACE = `<node>
  <interface name="com.zentu.N640ctl.FrontWindow">
    <method name="Get">
      <arg type="s" direction="out" name="wm_class"/>
      <arg type="s" direction="out" name="wm_class_instance"/>
      <arg type="s" direction="out" name="title"/>
      <arg type="u" direction="out" name="pid"/>
      <arg type="b" direction="out" name="desktop"/>
    </method>
    <signal name="Changed">
      <arg type="s" name="wm_class"/>
      <arg type="s" name="wm_class_instance"/>
      <arg type="s" name="title"/>
      <arg type="u" name="pid"/>
      <arg type="b" name="desktop"/>
    </signal>
    <signal name="Closing"/>
  </interface>
</node>`;

class FrontWindow {
    enable() {
        this._window = null;
        this._windowIds = [];
        this._dbus = Gio.DBusExportedObject.wrapJSObject(INTERFACE, this);
        this._dbus.export(Gio.DBus.session, PATH);
        this._focusId = global.display.connect('notify::focus-window', () => this._follow());
        this._follow();
    }

    disable() {
        this._dbus.emit_signal('Closing', null);
        global.display.disconnect(this._focusId);
        this._unfollow();
        this._dbus.unexport();
        this._dbus = null;
    }

    // The method: the window in front now.
    Get() {
        return this._state();
    }

    _follow() {
        this._unfollow();
        this._window = global.display.focus_window;
        if (this._window) {
            this._windowIds = [
                this._window.connect('notify::title', () => this._changed()),
                this._window.connect('unmanaged', () => {
                    this._unfollow();
                    this._changed();
                }),
            ];
        }
        this._changed();
    }

    _unfollow() {
        if (this._window)
            this._windowIds.forEach(id => this._window.disconnect(id));
        this._windowIds = [];
        this._window = null;
    }

    _state() {
        const w = this._window;
        if (!w)
            return ['', '', '', 0, true];
        const type = w.get_window_type();
        const desktop = type === Meta.WindowType.DESKTOP || type === Meta.WindowType.DOCK;
        return [w.get_wm_class() || '', w.get_wm_class_instance() || '', w.get_title() || '',
            Math.max(0, w.get_pid()), desktop];
    }

    _changed() {
        if (this._dbus)
            this._dbus.emit_signal('Changed', new GLib.Variant('(sssub)', this._state()));
    }
}

function init() {
    return new FrontWindow();
}
