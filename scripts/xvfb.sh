# xvfb.sh: sourced by the scripts that need an X server of their own.
#
# start_xvfb FOLDER starts Xvfb on a display it picks itself, kept from resetting when its
# last client leaves (-noreset), so that the root properties and background set on it
# outlive the client that set them. Its log and display number go to FOLDER. It sets
# xvfb_pid (the caller stops the server) and exports DISPLAY; when the server does not come
# up it prints the server's log and fails.
start_xvfb() {
  local folder=$1
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 \
    >"$folder/xvfb.log" 2>&1 3>"$folder/xvfb.display" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$folder/xvfb.display" ] && break
    sleep 0.1
  done
  if [ ! -s "$folder/xvfb.display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$folder/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=":$(head -n 1 "$folder/xvfb.display")"
}
