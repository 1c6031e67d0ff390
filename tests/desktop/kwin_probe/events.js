// events.js: a KWin script that stays loaded and prints, behind the marker "vek-event:", each
// window that KWin adds, activates or removes, with the time in milliseconds since 1970.
function note(what, w) {
    if (w)
        print('vek-event:' + JSON.stringify({ what, pid: w.pid, title: w.caption,
            wmClass: w.resourceClass.toString(), time: Date.now() }));
}
workspace.clientAdded.connect(w => note('created', w));
workspace.clientRemoved.connect(w => note('unmanaged', w));
workspace.clientActivated.connect(w => note('activated', w));
