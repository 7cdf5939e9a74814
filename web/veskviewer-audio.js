// The show's sound, played from the ring the show's mixing thread fills in the shared memory.
// A quantum the ring cannot fill plays silence; the page hears what it got by the port.
class VeskRing extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const { memory, ring, ringFrames, written, played } = options.processorOptions;
    this.samples = new Int16Array(memory, ring, ringFrames * 2);
    this.ringFrames = ringFrames;
    this.written = new Int32Array(memory, written, 1);
    this.played = new Int32Array(memory, played, 1);
    this.received = { frames: 0, sounding: 0, quanta: 0 };
  }

  process(inputs, outputs) {
    const [left, right] = outputs[0];
    const at = Atomics.load(this.played, 0);
    const ready = (Atomics.load(this.written, 0) - at) >>> 0;
    const frames = Math.min(ready, left.length);
    for (let i = 0; i < frames; ++i) {
      const index = ((at + i) >>> 0) % this.ringFrames * 2;
      left[i] = this.samples[index] / 32768;
      right[i] = this.samples[index + 1] / 32768;
      if (this.samples[index] !== 0 || this.samples[index + 1] !== 0)
        this.received.sounding++;
    }
    left.fill(0, frames);
    right.fill(0, frames);
    if (frames > 0) {
      Atomics.store(this.played, 0, (at + frames) | 0);
      Atomics.notify(this.played, 0);
    }
    this.received.frames += frames;
    // About four times a second.
    if (++this.received.quanta % 86 === 0)
      this.port.postMessage(this.received);
    return true;
  }
}

registerProcessor("vesk-ring", VeskRing);
