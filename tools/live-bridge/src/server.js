// The bridge's loopback server: a WebSocket per room at /rooms/{unique_id}, and a plain
// GET / answer so the address also serves as a reachability probe. Only the program that
// started the bridge holds its token; every upgrade without it is refused.
import { createHash, timingSafeEqual } from 'node:crypto';
import http from 'node:http';
import { WebSocketServer } from 'ws';

import { RoomSession } from './room.js';

const LOOPBACK_HOSTS = new Set(['127.0.0.1', '::1', 'localhost']);
const DEFAULT_MAX_ROOMS = 8;

function refuse(socket, status, text) {
    socket.write(`HTTP/1.1 ${status} ${text}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
    socket.destroy();
}

const digest = (text) => createHash('sha256').update(text).digest();

// Whether the request carries "Authorization: Bearer {token}". Both sides are hashed first, so
// the comparison takes the same time whatever the length or the content of the header.
function authorized(req, expected) {
    const match = /^Bearer (.+)$/i.exec(req.headers.authorization ?? '');
    return match !== null && timingSafeEqual(digest(match[1]), expected);
}

// Starts the server; resolves to { port, rooms, close() }.
export function startBridge({ host = '127.0.0.1', port = 0, maxRooms = DEFAULT_MAX_ROOMS, token, createConnection, log, redact }) {
    if (!LOOPBACK_HOSTS.has(host)) throw new Error(`refusing to listen on ${host}: loopback only`);
    if (typeof token !== 'string' || token === '') throw new Error('the bridge needs a token');
    const expected = digest(token);
    const rooms = new Set();
    // The program sends nothing but control frames.
    const wss = new WebSocketServer({ noServer: true, maxPayload: 64 * 1024 });
    const server = http.createServer((req, res) => {
        res.writeHead(req.method === 'GET' && req.url === '/' ? 200 : 404, { 'Content-Type': 'text/plain' });
        res.end(req.url === '/' ? 'KRV live bridge\n' : '');
    });
    server.on('upgrade', (req, socket, head) => {
        // Before anything else: an unknown caller takes no slot and writes no room name to the log.
        if (!authorized(req, expected)) {
            log('refused a connection without the right token');
            return refuse(socket, 401, 'Unauthorized');
        }
        const match = /^\/rooms\/([^/?#]+)$/.exec(req.url ?? '');
        let uniqueId = '';
        try {
            uniqueId = match ? decodeURIComponent(match[1]) : '';
        } catch {
            uniqueId = '';
        }
        if (!uniqueId) return refuse(socket, 404, 'Not Found');
        // A web page may open sockets to loopback too; the program sends no Origin.
        if (req.headers.origin !== undefined) return refuse(socket, 403, 'Forbidden');
        if (rooms.size >= maxRooms) {
            log(`refused room ${uniqueId}: ${maxRooms} rooms are open`);
            return refuse(socket, 503, 'Service Unavailable');
        }
        wss.handleUpgrade(req, socket, head, (ws) => {
            const room = new RoomSession({ uniqueId, socket: ws, createConnection, log, redact });
            rooms.add(room);
            ws.on('close', () => rooms.delete(room));
            room.start();
        });
    });
    return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, host, () => {
            resolve({
                port: server.address().port,
                rooms,
                close: () =>
                    new Promise((done) => {
                        for (const ws of wss.clients) ws.close(1001);
                        wss.close();
                        server.close(() => done());
                        server.closeAllConnections?.();
                    }),
            });
        });
    });
}
