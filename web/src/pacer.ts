// The waits of an apply. Browsers slow the timers of a hidden tab down (to about one a second),
// which would stretch a three-second apply to a minute; the timers of a dedicated worker keep
// their lengths, so a wait that starts while the tab is hidden is timed there. A visible tab
// times its waits itself: that skips two message trips per wait.

const kWorkerSource = `onmessage = (e) => { setTimeout(() => postMessage(e.data), e.data.ms); };`;

export type PacerMode = 'auto' | 'page' | 'worker';

export class Pacer {
  private worker: Worker | undefined;
  private next = 0;
  private readonly pending = new Map<number, () => void>();

  // mode: 'auto' as above; 'page' and 'worker' always time there (the benchmark compares them).
  constructor(private readonly mode: PacerMode = 'auto') {
    if (mode === 'page') return;
    try {
      const url = URL.createObjectURL(new Blob([kWorkerSource], { type: 'text/javascript' }));
      this.worker = new Worker(url);
      this.worker.onmessage = (e: MessageEvent<{ id: number }>) => {
        const done = this.pending.get(e.data.id);
        this.pending.delete(e.data.id);
        done?.();
      };
    } catch {
      this.worker = undefined;  // the page's own timers, then
    }
  }

  sleep = (ms: number): Promise<void> => new Promise((resolve) => {
    const inPage = this.mode === 'page' || (this.mode === 'auto' && document.visibilityState === 'visible');
    if (inPage || !this.worker) {
      setTimeout(resolve, ms);
      return;
    }
    const id = ++this.next;
    this.pending.set(id, resolve);
    this.worker.postMessage({ id, ms });
  });
}
