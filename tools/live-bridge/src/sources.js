// Where the rooms' events come from: the npm package `tiktok-live-connector` (TikTok's real
// stream), or a scripted fake with the same surface for tests.
import { EventEmitter } from 'node:events';
import { readFileSync } from 'node:fs';

// The platform client. The package is loaded only here, so tests never need it.
export async function packageSource({ signApiKey } = {}) {
    const { TikTokLiveConnection } = await import('tiktok-live-connector');
    return (uniqueId) =>
        new TikTokLiveConnection(uniqueId, {
            // The room's recent history would replay old gifts and comments as new ones.
            processInitialData: false,
            ...(signApiKey ? { signApiKey } : {}),
        });
}

// An error whose class bears the platform client's error name (UserOfflineError, ...).
export function namedError(name, message = name, members = {}) {
    const Named = { [name]: class extends Error {} }[name];
    return Object.assign(new Named(message), members);
}

// A fake room: emits the events of its script, in the shapes the package documents.
// Script: { error: {name, message, ...members} } or { events: [{ at: seconds, event: name, data }] }.
// An event named "connected" marks when connect() resolves; without one it resolves at once.
export class FakeConnection extends EventEmitter {
    constructor(uniqueId, script) {
        super();
        this.uniqueId = uniqueId;
        this.script = script ?? { error: { name: 'InvalidUniqueIdError', message: `no user ${uniqueId}` } };
        this.disconnectCalls = 0;
        this._timers = [];
    }

    connect() {
        if (this.script.error) {
            const { name, message, ...members } = this.script.error;
            return new Promise((_, reject) => setTimeout(() => reject(namedError(name, message, members)), 10));
        }
        const events = this.script.events ?? [];
        const hasConnected = events.some((e) => e.event === 'connected');
        return new Promise((resolve) => {
            if (!hasConnected) {
                resolve({ isConnected: true, roomId: `fake-${this.uniqueId}` });
                this.emit('connected', { isConnected: true, roomId: `fake-${this.uniqueId}` });
            }
            for (const entry of events) {
                const timer = setTimeout(() => {
                    if (entry.event === 'connected') {
                        const state = { isConnected: true, roomId: `fake-${this.uniqueId}` };
                        this.emit('connected', state);
                        resolve(state);
                    } else {
                        this.emit(entry.event, entry.data);
                    }
                }, Math.max(0, (entry.at ?? 0) * 1000));
                this._timers.push(timer);
            }
        });
    }

    disconnect() {
        this.disconnectCalls += 1;
        for (const timer of this._timers) clearTimeout(timer);
        this._timers = [];
        return Promise.resolve();
    }
}

// A fake source from a script of rooms: { rooms: { name: script } }.
export function fakeSource(script, made = []) {
    return (uniqueId) => {
        const connection = new FakeConnection(uniqueId, script.rooms?.[uniqueId]);
        made.push(connection);
        return connection;
    };
}

export function fakeSourceFromFile(path) {
    return fakeSource(JSON.parse(readFileSync(path, 'utf8')));
}
