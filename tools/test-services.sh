# Sourced by test.sh: starts the local services the tests talk to and stops them again.
# Everything listens on loopback or on a private PulseAudio socket only.

QV_SERVICE_PIDS=()

qv_free_port() {
  python3 - <<'PY' 2>/dev/null || echo $((20000 + RANDOM % 20000))
import socket
s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()
PY
}

qv_start_pulse() {
  command -v pulseaudio >/dev/null || { echo "pulseaudio not installed: sound tests will skip"; return 0; }
  export XDG_RUNTIME_DIR
  XDG_RUNTIME_DIR=$(mktemp -d /tmp/qv-pulse.XXXXXX)
  chmod 700 "$XDG_RUNTIME_DIR"
  export PULSE_RUNTIME_PATH="$XDG_RUNTIME_DIR/pulse"
  # no CPU limit: on a loaded machine with many test streams the server must not end itself
  if ! pulseaudio --daemonize=yes --exit-idle-time=-1 --disallow-exit --no-cpu-limit=true -n \
      --load=module-native-protocol-unix \
      --load="module-null-sink sink_name=zel_tx rate=48000 channels=2 sink_properties=device.description=ZEL_TX" \
      >"$XDG_RUNTIME_DIR/pulse.log" 2>&1; then
    echo "PulseAudio did not start: sound tests will skip"; cat "$XDG_RUNTIME_DIR/pulse.log" || true
    return 0
  fi
  local i
  for i in $(seq 1 300); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl load-module module-remap-source master=zel_tx.monitor source_name=zel_rx \
      source_properties=device.description=ZEL_RX >/dev/null
  # for the device choice of the settings: two sinks sharing one description whose names differ
  # in the last dot-separated part, and a one-channel sink
  pactl load-module module-null-sink sink_name=zel_twin.a rate=48000 channels=2 \
      sink_properties=device.description=ZEL_TWIN >/dev/null
  pactl load-module module-null-sink sink_name=zel_twin.b rate=48000 channels=2 \
      sink_properties=device.description=ZEL_TWIN >/dev/null
  pactl load-module module-null-sink sink_name=zel_mono rate=48000 channels=1 \
      sink_properties=device.description=ZEL_MONO >/dev/null
  pactl set-default-sink zel_tx >/dev/null 2>&1 || true
  pactl set-default-source zel_rx >/dev/null 2>&1 || true
  export QV_PULSE_SINK=zel_tx QV_PULSE_SOURCE=zel_rx
  echo "PulseAudio running in $XDG_RUNTIME_DIR"
}

qv_stop_pulse() {
  local pid="" i
  if [ -n "${XDG_RUNTIME_DIR:-}" ] && [ -f "$XDG_RUNTIME_DIR/pulse/pid" ]; then
    pid=$(cat "$XDG_RUNTIME_DIR/pulse/pid" 2>/dev/null || true)
  fi
  if [ -n "$pid" ] && kill "$pid" 2>/dev/null; then
    # the server still writes into its directory while it ends: remove the directory once it is gone
    for i in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
  case "${XDG_RUNTIME_DIR:-}" in
    /tmp/qv-pulse.*) rm -rf "$XDG_RUNTIME_DIR" 2>/dev/null || rm -rf "$XDG_RUNTIME_DIR" || true ;;
  esac
}

# Shared rig daemons for trying things by hand. Tests start a private daemon each instead
# (tests/support/rig_daemon.h): this daemon shuts a new client's connection when that client
# connects while another client's session is ending, so a daemon shared by tests drops
# connections depending on timing.
qv_start_rigctld() {
  command -v rigctld >/dev/null || { echo "rigctld not installed"; return 0; }
  local port6 logs
  logs=$(mktemp -d /tmp/qv-rigctld.XXXXXX)
  QV_RIGCTLD_PORT=$(qv_free_port)
  rigctld -m 1 -T 127.0.0.1 -t "$QV_RIGCTLD_PORT" --set-conf=ptt_type=RIG >"$logs/dummy.log" 2>&1 &
  QV_SERVICE_PIDS+=($!)
  port6=$(qv_free_port)
  while [ "$port6" = "$QV_RIGCTLD_PORT" ]; do port6=$(qv_free_port); done
  QV_RIGCTLD_NOVFO_PORT=$port6
  rigctld -m 6 -T 127.0.0.1 -t "$QV_RIGCTLD_NOVFO_PORT" >"$logs/novfo.log" 2>&1 &
  QV_SERVICE_PIDS+=($!)
  export QV_RIGCTLD_PORT QV_RIGCTLD_NOVFO_PORT
  local i p
  for p in "$QV_RIGCTLD_PORT" "$QV_RIGCTLD_NOVFO_PORT"; do
    for i in $(seq 1 300); do
      (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null && break
      sleep 0.1
    done
  done
  echo "rigctld on 127.0.0.1:$QV_RIGCTLD_PORT (dummy) and :$QV_RIGCTLD_NOVFO_PORT (no VFO), logs in $logs"
}

# A private X display for the tests that drive the real program (screenshots, keystrokes through
# xdotool). The server picks a free display number itself.
qv_start_xvfb() {
  command -v Xvfb >/dev/null || { echo "Xvfb not installed: tests of the real program's window will skip"; return 0; }
  local logs
  logs=$(mktemp -d /tmp/qv-xvfb.XXXXXX)
  Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp >"$logs/display" 2>"$logs/xvfb.log" &
  QV_SERVICE_PIDS+=($!)
  local i
  for i in $(seq 1 100); do [ -s "$logs/display" ] && break; sleep 0.1; done
  if [ ! -s "$logs/display" ]; then echo "Xvfb did not start"; cat "$logs/xvfb.log" || true; return 0; fi
  export QV_XVFB_DISPLAY=":$(head -1 "$logs/display")"
  echo "Xvfb on $QV_XVFB_DISPLAY, log in $logs"
}

# Never fails: it runs from an exit trap, where a failing step would replace the tests' status.
qv_stop_services() {
  local pid
  for pid in "${QV_SERVICE_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  qv_stop_pulse || true
}
