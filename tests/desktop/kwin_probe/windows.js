// windows.js: a KWin script that prints, on one line of KWin's log behind the marker
// "vek-probe:", every window with what KWin thinks of it, the outputs and their work areas.
function rect(r) {
    return [r.x, r.y, r.width, r.height];
}

function type(w) {
    const types = ['normalWindow', 'dialog', 'splash', 'utility', 'dock', 'desktopWindow',
        'toolbar', 'menu', 'notification', 'onScreenDisplay', 'popupWindow'];
    return types.filter(t => w[t]).join(',');
}

const windows = workspace.clientList().map(w => ({
    title: w.caption, wmClass: w.resourceClass.toString(), pid: w.pid, type: type(w),
    frame: rect(w.frameGeometry), buffer: rect(w.bufferGeometry), decorated: !w.noBorder,
    skipTaskbar: w.skipTaskbar, skipPager: w.skipPager, skipSwitcher: w.skipSwitcher,
    focus: workspace.activeClient === w, monitor: w.screen, shown: !w.minimized && w.opacity > 0,
    above: w.keepAbove,
}));
const monitors = [];
const workAreas = [];
for (let i = 0; i < workspace.numScreens; i++) {
    monitors.push(rect(workspace.clientArea(KWin.ScreenArea, i, workspace.currentDesktop)));
    workAreas.push(rect(workspace.clientArea(KWin.MaximizeArea, i, workspace.currentDesktop)));
}
print('vek-probe:' + JSON.stringify({ windows, monitors, workAreas, now: Date.now() }));
