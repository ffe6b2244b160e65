// The data directory in the browser: the driver's own files (the five profiles, ConfigInfo.cfg,
// Macro.cfg) as byte-exact records in IndexedDB, one record a file. A write of several files is
// one transaction: it lands whole or not at all.

export const kDataFiles = [
  'Macro.cfg', 'Profile/ConfigInfo.cfg', 'Profile/Profile1.cfg', 'Profile/Profile2.cfg',
  'Profile/Profile3.cfg', 'Profile/Profile4.cfg', 'Profile/Profile5.cfg',
];

const kDatabase = 'n640';
const kStore = 'files';

function request<T>(r: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error ?? new Error('the browser storage failed'));
  });
}

export class FileStore {
  private constructor(private readonly db: IDBDatabase) {}

  // onCreate: called as soon as the database turns out to be new (a first visit).
  static async open(onCreate?: () => void): Promise<FileStore> {
    const r = indexedDB.open(kDatabase, 1);
    r.onupgradeneeded = () => {
      r.result.createObjectStore(kStore);
      onCreate?.();
    };
    return new FileStore(await request(r));
  }

  async readAll(): Promise<Map<string, Uint8Array>> {
    const store = this.db.transaction(kStore, 'readonly').objectStore(kStore);
    const [keys, values] = await Promise.all([request(store.getAllKeys()), request(store.getAll())]);
    const files = new Map<string, Uint8Array>();
    keys.forEach((k, i) => { if (typeof k === 'string') files.set(k, new Uint8Array(values[i] as ArrayBuffer)); });
    return files;
  }

  // Writes every file or none of them.
  write(files: Map<string, Uint8Array>): Promise<void> {
    return new Promise((resolve, reject) => {
      const tx = this.db.transaction(kStore, 'readwrite');
      const store = tx.objectStore(kStore);
      try {
        for (const [name, bytes] of files) store.put(bytes.slice().buffer, name);
      } catch (e) {
        // The puts made so far are undone with the transaction.
        tx.abort();
        reject(e instanceof Error ? e : new Error(String(e)));
        return;
      }
      tx.oncomplete = () => resolve();
      tx.onabort = () => reject(tx.error ?? new Error('the browser storage refused the write'));
      tx.onerror = () => reject(tx.error ?? new Error('the browser storage refused the write'));
    });
  }
}

// The default data files, fetched from beside the page.
export async function defaultFiles(base: string): Promise<Map<string, Uint8Array>> {
  const files = new Map<string, Uint8Array>();
  await Promise.all(kDataFiles.map(async (name) => {
    const response = await fetch(new URL(`defaults/${name}`, base));
    if (!response.ok) throw new Error(`defaults/${name}: ${response.status}`);
    files.set(name, new Uint8Array(await response.arrayBuffer()));
  }));
  return files;
}
