// The KWin script and the GNOME Shell extension that `n640ctl watch` relies on, run in node against
// small stand-ins for KWin's workspace (Plasma 5 and Plasma 6) and GNOME Shell's display: what
// they report over the session bus, and that they let go of every window they followed.
//   node compositor-scripts-test.js SOURCE_DIR
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const dir = process.argv[2];
const kwinScript = fs.readFileSync(path.join(dir, 'cli/kwin/n640ctl-watch.js'), 'utf8');
const extensionDir = path.join(dir, 'cli/gnome-shell/n640ctl@zentu.com');
const extension = fs.readFileSync(path.join(extensionDir, 'extension.js'), 'utf8');

function signal() {
    const handlers = [];
    return {
        connect(f) { handlers.push(f); },
        disconnect(f) {
            const i = handlers.indexOf(f);
            assert.ok(i >= 0, 'disconnects a handler it did not connect');
            handlers.splice(i, 1);
        },
        emit(...args) { handlers.slice().forEach(h => h(...args)); },
        get count() { return handlers.length; },
    };
}

const WATCHER = ['com.zentu.N640ctl.Watch', '/com/zentu/N640ctl/Watch', 'com.zentu.N640ctl.Watch', 'WindowInFront'];

for (const plasma of [5, 6]) {
    const kwinWindow = props => Object.assign({captionChanged: signal()}, props);
    const term = kwinWindow({resourceName: 'konsole', resourceClass: 'org.kde.konsole', caption: 'shell', pid: 4242});
    const game = kwinWindow({resourceName: 'game.exe', resourceClass: 'game.exe', caption: 'Game', pid: undefined});
    const desk = kwinWindow({resourceName: 'plasmashell', resourceClass: 'plasmashell', caption: 'Desktop', pid: 7,
        desktopWindow: true});
    const activated = signal();
    const workspace = plasma === 6 ? {windowActivated: activated, activeWindow: term}
        : {clientActivated: activated, activeClient: term};
    const calls = [];
    vm.runInNewContext(kwinScript, {workspace, callDBus: (...args) => calls.push(args)});
    const last = () => calls[calls.length - 1];
    const expect = (what, ...args) => {
        assert.deepStrictEqual(last(), [...WATCHER, ...args], `Plasma ${plasma}: ${what}`);
        last().forEach(a => assert.strictEqual(typeof a, 'string', `Plasma ${plasma}: ${what}: every argument a string`));
    };

    expect('the window in front at the start', 'konsole', 'org.kde.konsole', 'shell', '4242', 'window');
    activated.emit(game);
    expect('another window activated, without a pid', 'game.exe', 'game.exe', 'Game', '0', 'window');
    game.caption = 'Game - level 2';
    game.captionChanged.emit();
    expect('the caption of the window in front', 'game.exe', 'game.exe', 'Game - level 2', '0', 'window');
    assert.strictEqual(term.captionChanged.count, 0, `Plasma ${plasma}: the window left behind is not followed`);
    const before = calls.length;
    term.captionChanged.emit();
    assert.strictEqual(calls.length, before, `Plasma ${plasma}: no report for a window behind`);
    activated.emit(desk);
    expect('the desktop', 'plasmashell', 'plasmashell', 'Desktop', '7', 'desktop');
    activated.emit(null);
    expect('no window', '', '', '', '0', 'desktop');
    assert.strictEqual(desk.captionChanged.count, 0, `Plasma ${plasma}: nothing followed without a window`);
}

// GNOME Shell: a display whose focus_window changes, windows with GObject-like signals.
{
    class GObject {
        constructor() { this.handlers = new Map(); this.next = 1; }
        connect(name, f) { this.handlers.set(this.next, [name, f]); return this.next++; }
        disconnect(id) { assert.ok(this.handlers.delete(id), 'disconnects an id it did not get'); }
        emit(name) { [...this.handlers.values()].filter(([n]) => n === name).forEach(([, f]) => f()); }
    }
    const WindowType = {NORMAL: 0, DESKTOP: 1, DOCK: 2};
    class MetaWindow extends GObject {
        constructor(wmClass, instance, title, pid, type) {
            super();
            Object.assign(this, {wmClass, instance, title, pid, type});
        }
        get_wm_class() { return this.wmClass; }
        get_wm_class_instance() { return this.instance; }
        get_title() { return this.title; }
        get_pid() { return this.pid; }
        get_window_type() { return this.type; }
    }
    const display = new GObject();
    const emitted = [];
    let exported = null;
    const bus = {};
    const imports = {gi: {
        Gio: {DBus: {session: bus}, DBusExportedObject: {wrapJSObject(xml, object) {
            exported = {xml, object, path: null,
                export(connection, p) { assert.strictEqual(connection, bus); this.path = p; },
                unexport() { this.path = null; },
                emit_signal(name, variant) { emitted.push([name, variant && variant.type, variant && variant.value]); }};
            return exported;
        }}},
        GLib: {Variant: function (type, value) { this.type = type; this.value = value; }},
        Meta: {WindowType},
    }};
    const editor = new MetaWindow('org.gnome.TextEditor', 'gnome-text-editor', 'notes.txt', 321, WindowType.NORMAL);
    const wine = new MetaWindow('game.exe', 'game.exe', 'Game', -1, WindowType.NORMAL);
    const dock = new MetaWindow('Dock', 'dock', 'Dock', 55, WindowType.DOCK);
    display.focus_window = editor;
    const context = {imports, global: {display}};
    vm.runInNewContext(extension, context);
    const ext = context.init();
    ext.enable();

    assert.strictEqual(exported.path, '/com/zentu/N640ctl/FrontWindow');
    // What watch reads: Get's out arguments and Changed's arguments are (sssub).
    const types = section => [...section.matchAll(/type="(\w)"/g)].map(m => m[1]).join('');
    assert.strictEqual(types(exported.xml.match(/<method name="Get">[\s\S]*?<\/method>/)[0]), 'sssub');
    assert.strictEqual(types(exported.xml.match(/<signal name="Changed">[\s\S]*?<\/signal>/)[0]), 'sssub');
    assert.ok(/<interface name="com.zentu.N640ctl.FrontWindow">/.test(exported.xml));

    // Values made in the extension's context, compared as plain data.
    const plain = v => JSON.parse(JSON.stringify(v === undefined ? null : v));
    const lastChange = () => plain(emitted[emitted.length - 1]);
    assert.deepStrictEqual(plain(ext.Get()), ['org.gnome.TextEditor', 'gnome-text-editor', 'notes.txt', 321, false]);
    assert.deepStrictEqual(lastChange(), ['Changed', '(sssub)', ['org.gnome.TextEditor', 'gnome-text-editor', 'notes.txt', 321, false]]);
    display.focus_window = wine;
    display.emit('notify::focus-window');
    assert.deepStrictEqual(lastChange(), ['Changed', '(sssub)', ['game.exe', 'game.exe', 'Game', 0, false]], 'an unknown pid is 0');
    assert.strictEqual(editor.handlers.size, 0, 'the window left behind is not followed');
    wine.title = 'Game - level 2';
    wine.emit('notify::title');
    assert.deepStrictEqual(lastChange()[2], ['game.exe', 'game.exe', 'Game - level 2', 0, false]);
    display.focus_window = dock;
    display.emit('notify::focus-window');
    assert.deepStrictEqual(lastChange()[2], ['Dock', 'dock', 'Dock', 55, true], 'a dock counts as the desktop');
    display.focus_window = null;
    dock.emit('unmanaged');
    assert.deepStrictEqual(lastChange()[2], ['', '', '', 0, true], 'a window that goes leaves the desktop');
    assert.deepStrictEqual(plain(ext.Get()), ['', '', '', 0, true]);
    display.focus_window = editor;
    display.emit('notify::focus-window');
    ext.disable();
    assert.deepStrictEqual(lastChange(), ['Closing', null, null], 'turning off tells watch');
    assert.strictEqual(exported.path, null, 'the object leaves the bus');
    assert.strictEqual(display.handlers.size + editor.handlers.size + wine.handlers.size + dock.handlers.size, 0,
        'every handler is disconnected');

    const metadata = JSON.parse(fs.readFileSync(path.join(extensionDir, 'metadata.json'), 'utf8'));
    assert.strictEqual(metadata.uuid, path.basename(extensionDir), 'the uuid is the folder name');
}
console.log('compositor-scripts-test: ok');
