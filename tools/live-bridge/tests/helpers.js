// Test helpers: a bridge with a fake source on loopback, the bridge as a child process, and a
// recording WebSocket client.
import { spawn } from 'node:child_process';
import { dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { WebSocket } from 'ws';

import { startBridge } from '../src/server.js';
import { fakeSource } from '../src/sources.js';

// The token the program would hand the bridge; openRoom sends it unless told otherwise.
export const TOKEN = 'c0ffee-test-token-5e1f';

export const BRIDGE_DIR = dirname(dirname(fileURLToPath(import.meta.url)));

// The bridge as the program starts it, with the test token in its environment.
export function startProcess(mainJs, env, args = ['--port', '0']) {
    const child = spawn(process.execPath, [mainJs, ...args, '--parent-pipe'], {
        env: { ...process.env, KRV_BRIDGE_TOKEN: TOKEN, ...env },
        stdio: ['pipe', 'pipe', 'pipe'],
    });
    const out = { text: '', exit: null };
    child.stdout.on('data', (d) => (out.text += d));
    child.stderr.on('data', (d) => (out.text += d));
    child.on('exit', (code) => (out.exit = code));
    return { child, out };
}

export async function fakeBridge(rooms, options = {}) {
    const lines = [];
    const made = [];
    const bridge = await startBridge({
        token: TOKEN,
        createConnection: fakeSource({ rooms }, made),
        log: (line) => lines.push(line),
        ...options,
    });
    return { bridge, lines, made, url: (name) => `ws://127.0.0.1:${bridge.port}/rooms/${encodeURIComponent(name)}` };
}

// Opens a room and collects its frames until the bridge closes it (or `until` holds).
// `token` null sends no Authorization header.
export function openRoom(url, { headers = {}, until, token = TOKEN } = {}) {
    const auth = token === null ? {} : { Authorization: `Bearer ${token}` };
    const ws = new WebSocket(url, { headers: { ...auth, ...headers } });
    const frames = [];
    const done = new Promise((resolve, reject) => {
        ws.on('message', (data) => {
            frames.push(JSON.parse(String(data)));
            if (until && until(frames)) resolve({ frames, ws, closed: false });
        });
        ws.on('close', () => resolve({ frames, ws, closed: true }));
        ws.on('unexpected-response', (_req, res) => resolve({ frames, ws, status: res.statusCode }));
        ws.on('error', reject);
    });
    return { ws, done };
}

export const waitFor = async (test, ms = 3000) => {
    const end = Date.now() + ms;
    while (!test()) {
        if (Date.now() > end) throw new Error('timed out');
        await new Promise((r) => setTimeout(r, 10));
    }
};

// The viewer as the package documents it, and as the bridge sends it on.
export const AYSE = { userId: '7001', uniqueId: 'ayse', nickname: 'Ayşe 🌸', secUid: 'MS4-ayse' };
export const AYSE_PLAIN = { user_id: '7001', unique_id: 'ayse', nickname: 'Ayşe 🌸', sec_uid: 'MS4-ayse' };
export const AYSE_VALUE = { ...AYSE_PLAIN, $dict: AYSE_PLAIN };
