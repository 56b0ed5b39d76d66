// One live room served to one WebSocket: runs a platform client for the room and sends
// what it reports as relay frames (docs/live-protocol.md).
import { EVENT_KINDS, SkippedEvent, errorCode, eventFrame } from './mapping.js';

export class RoomSession {
    // createConnection(uniqueId) gives an object with the platform client's documented
    // surface: on(name, handler), connect() → Promise, disconnect() → Promise.
    constructor({ uniqueId, socket, createConnection, log, redact = (t) => t }) {
        this.uniqueId = uniqueId;
        this._socket = socket;
        this._createConnection = createConnection;
        this._log = log;
        this._redact = redact;
        this._connected = false;
        this._closed = false;
        this._client = null;
    }

    start() {
        this._socket.on('close', () => this._socketClosed());
        this._socket.on('error', () => {});
        try {
            this._client = this._createConnection(this.uniqueId);
        } catch (err) {
            this._fail(err);
            return;
        }
        for (const { event, kind, map } of EVENT_KINDS) {
            this._client.on(event, (data) => this._event(event, kind, map, data));
        }
        this._client.on('connected', () => this._markConnected());
        this._client.on('streamEnd', () => this._finish({ type: 'end' }, 'the stream ended'));
        this._client.on('disconnected', (info) => {
            if (!this._connected) return;  // a failing connect() reports itself
            const detail = info && info.code !== undefined ? ` (code ${info.code})` : '';
            this._finish(
                { type: 'error', error: 'connection_lost', message: `TikTok closed the connection${detail}` },
                `TikTok closed the connection${detail}`,
            );
        });
        // The client reports non-fatal trouble here; an unheard 'error' would end the process.
        this._client.on('error', (report) => {
            const text = report?.info ?? report?.exception?.message ?? report?.message ?? 'unknown';
            this._log(`room ${this.uniqueId}: client error: ${this._redact(String(text))}`);
        });
        let pending;
        try {
            pending = Promise.resolve(this._client.connect());
        } catch (err) {
            pending = Promise.reject(err);
        }
        pending.then(
            () => this._markConnected(),
            (err) => this._fail(err),
        );
    }

    get closed() {
        return this._closed;
    }

    _markConnected() {
        if (this._closed || this._connected) return;
        this._connected = true;
        this._log(`room ${this.uniqueId}: connected`);
        this._send({ type: 'connect' });
    }

    _event(name, kind, map, data) {
        // Events come only after the connect frame; nothing arrives for a closed room.
        if (this._closed || !this._connected) return;
        let frame;
        try {
            frame = eventFrame(kind, map, data);
        } catch (err) {
            const reason = err instanceof SkippedEvent ? err.message : `unreadable (${err?.message ?? err})`;
            this._log(`room ${this.uniqueId}: skipped a ${name} event: ${reason}`);
            return;
        }
        this._send(frame);
    }

    _fail(err) {
        const code = errorCode(err);
        const message = this._redact(String(err?.message ?? err ?? ''));
        this._finish({ type: 'error', error: code, message }, `cannot connect: ${code}: ${message}`);
    }

    // Sends the last frame, closes the socket and lets go of the platform client.
    _finish(frame, why) {
        if (this._closed) return;
        this._closed = true;
        this._log(`room ${this.uniqueId}: ${why}`);
        this._send(frame);
        try {
            this._socket.close(1000);
        } catch {
            // already closing
        }
        this._disconnectClient();
    }

    _socketClosed() {
        if (!this._closed) {
            this._closed = true;
            this._log(`room ${this.uniqueId}: the program closed the room`);
        }
        this._disconnectClient();
    }

    _disconnectClient() {
        const client = this._client;
        if (!client || this._disconnectRequested) return;
        this._disconnectRequested = true;
        try {
            Promise.resolve(client.disconnect()).catch(() => {});
        } catch {
            // a client that fails to stop is dropped all the same
        }
    }

    _send(frame) {
        if (this._socket.readyState !== 1) return;
        this._socket.send(JSON.stringify(frame));
    }
}
