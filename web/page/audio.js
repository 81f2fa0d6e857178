// The PC speaker: a square wave, once a gesture has let the page make sound.
// A running audio context works even when silent, so it is suspended
// whenever the speaker is off, once the last tone has been heard.
export function pc_speaker() {
  let audio = null;
  let speaker = null;
  function start() {
    if (audio || !window.AudioContext)
      return;
    audio = new AudioContext();
    audio.suspend();
  }
  // The audio clock stands still until the output has started, which can
  // take longer than a short beep: a tone lasts on that clock as long as it
  // was on.
  function stop_tone() {
    if (speaker) {
      speaker.stop(speaker.from + (performance.now() - speaker.since) / 1000);
      speaker = null;
    }
  }
  function silence() {
    const last = speaker;
    stop_tone();
    if (last)
      last.onended = () => {
        if (!speaker)
          audio.suspend();
      };
  }
  function tone(hz) {
    if (!audio || (speaker && speaker.frequency.value === hz))
      return;
    stop_tone();
    audio.resume();
    const gain = audio.createGain();
    gain.gain.value = 0.05;
    gain.connect(audio.destination);
    speaker = audio.createOscillator();
    speaker.type = 'square';
    speaker.frequency.value = hz;
    speaker.connect(gain);
    speaker.from = audio.currentTime;
    speaker.since = performance.now();
    speaker.start(speaker.from);
  }
  return {start, tone, silence};
}
