// Loaded into KWin by `n640ctl watch`: reports the window in front (its resource name and class,
// caption, process id and whether it is the desktop or a panel) to the watcher over the session
// bus, again whenever another window is activated or the caption of the one in front changes.
// Nothing else is read and nothing is kept. Plasma 6 calls windows "windows", Plasma 5 "clients".
var watcher = "com.zentu.N640ctl.Watch";
var path = "/com/zentu/N640ctl/Watch";
var followed = null;

function report() {
    var w = followed;
    if (!w) {
        callDBus(watcher, path, watcher, "WindowInFront", "", "", "", "0", "desktop");
        return;
    }
    var pid = Number(w.pid);
    callDBus(watcher, path, watcher, "WindowInFront",
             String(w.resourceName || ""), String(w.resourceClass || ""), String(w.caption || ""),
             String(pid > 0 ? Math.floor(pid) : 0), (w.desktopWindow || w.dock) ? "desktop" : "window");
}

function activated(w) {
    if (followed) followed.captionChanged.disconnect(report);
    followed = w || null;
    if (followed) followed.captionChanged.connect(report);
    report();
}

if (workspace.windowActivated) {
    workspace.windowActivated.connect(activated);
    activated(workspace.activeWindow);
} else {
    workspace.clientActivated.connect(activated);
    activated(workspace.activeClient);
}
