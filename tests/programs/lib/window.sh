# Sourced by the window tests inside their X session.
# demo_window: the demo's window once it is there (at most 20 s), or nothing.
demo_window() {
    for _n in $(seq 1 200); do
        _window=$(xdotool search --name '^Ombrolux$' 2>/dev/null | head -1)
        [ -n "$_window" ] && { echo "$_window"; return 0; }
        sleep 0.1
    done
    return 1
}
