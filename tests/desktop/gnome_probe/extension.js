// extension.js: the desktop tests' probe inside GNOME Shell. It exports /org/vek/Probe on the
// shell's own bus name and answers from the shell's state: every window with what the shell
// thinks of it, which of them the overview, the dash (and with it the application switcher)
// and the window switcher list, what
// happened to windows and when, and it opens and closes the overview and hides the panel on
// request.
/* exported init */
const { Gio, GLib, Meta, Shell } = imports.gi;
const AltTab = imports.ui.altTab;
const Main = imports.ui.main;

const PROBE_XML = `<node><interface name="org.vek.Probe">
  <method name="Ready"/>
  <method name="Windows"><arg type="s" direction="out" name="json"/></method>
  <method name="Events"><arg type="s" direction="out" name="json"/></method>
  <method name="Shell"><arg type="s" direction="out" name="json"/></method>
  <method name="ShowOverview"><arg type="b" direction="in" name="shown"/></method>
  <method name="ShowPanel"><arg type="b" direction="in" name="shown"/></method>
</interface></node>`;

const TYPES = Object.fromEntries(Object.entries(Meta.WindowType).map(([name, value]) => [value, name]));

function rect(r) {
    return [r.x, r.y, r.width, r.height];
}

// The windows that the overview shows now: its window previews, found on the stage.
function overviewWindows() {
    const found = [];
    const walk = actor => {
        if (actor.metaWindow && actor.constructor.name === 'WindowPreview' && actor.visible)
            found.push(actor.metaWindow);
        for (const child of actor.get_children())
            walk(child);
    };
    if (Main.overview.visible)
        walk(Main.layoutManager.overviewGroup);
    return found;
}

function runningAppWindows() {
    return Shell.AppSystem.get_default().get_running().flatMap(app => app.get_windows());
}

class Probe {
    constructor() {
        this._events = [];
        this._created = global.display.connect('window-created', (display, window) => {
            this._note('created', window);
            window.connect('unmanaged', w => this._note('unmanaged', w));
            window.connect('shown', w => this._note('shown', w));
        });
        this._overview = ['showing', 'shown', 'hiding', 'hidden'].map(what =>
            Main.overview.connect(what, () => this._events.push(
                { what: 'overview-' + what, time: GLib.get_monotonic_time() / 1000 })));
        this._dbus = Gio.DBusExportedObject.wrapJSObject(PROBE_XML, this);
        this._dbus.export(Gio.DBus.session, '/org/vek/Probe');
    }

    destroy() {
        global.display.disconnect(this._created);
        this._overview.forEach(id => Main.overview.disconnect(id));
        this._dbus.unexport();
    }

    _note(what, window) {
        this._events.push({ what, pid: window.get_pid(), title: window.get_title(),
            wmClass: window.get_wm_class(),
            time: GLib.get_monotonic_time() / 1000, overview: Main.overview.visible });
    }

    Ready() {}

    Windows() {
        const overview = overviewWindows();
        const switcher = AltTab.getWindows(null);
        const dash = runningAppWindows();
        const focus = global.display.focus_window;
        return JSON.stringify(global.get_window_actors().map(actor => {
            const w = actor.meta_window;
            return {
                title: w.get_title(), wmClass: w.get_wm_class(), pid: w.get_pid(),
                type: TYPES[w.get_window_type()], frame: rect(w.get_frame_rect()),
                buffer: rect(w.get_buffer_rect()), decorated: w.decorated,
                skipTaskbar: w.is_skip_taskbar(), focus: w === focus,
                monitor: w.get_monitor(), shown: actor.visible && w.showing_on_its_workspace(),
                above: w.is_above(),
                inOverview: overview.includes(w), inSwitcher: switcher.includes(w),
                inDash: dash.includes(w),
            };
        }));
    }

    Events() {
        return JSON.stringify(this._events);
    }

    Shell() {
        const monitors = Main.layoutManager.monitors.map(m => [m.x, m.y, m.width, m.height]);
        const workAreas = monitors.map((m, i) =>
            rect(global.workspace_manager.get_active_workspace().get_work_area_for_monitor(i)));
        return JSON.stringify({ overview: Main.overview.visible, monitors, workAreas,
            primary: Main.layoutManager.primaryIndex, panel: Main.layoutManager.panelBox.visible });
    }

    ShowOverview(shown) {
        if (shown)
            Main.overview.show();
        else
            Main.overview.hide();
    }

    // Without the panel the top bar is gone and its strut with it: the layout manager keeps
    // a tracked panel shown, so it lets go of it while it is hidden.
    ShowPanel(shown) {
        const layout = Main.layoutManager;
        const tracked = layout._findActor(layout.panelBox) !== -1;
        if (shown && !tracked) {
            layout.panelBox.show();
            layout.trackChrome(layout.panelBox, { affectsStruts: true, trackFullscreen: true });
        } else if (!shown && tracked) {
            layout.untrackChrome(layout.panelBox);
            layout.panelBox.hide();
        }
    }
}

class Extension {
    enable() {
        this._probe = new Probe();
    }

    disable() {
        this._probe.destroy();
        this._probe = null;
    }
}

function init() {
    return new Extension();
}
