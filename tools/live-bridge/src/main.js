// krv-live-bridge: serves TikTok LIVE rooms over the program's live relay protocol on loopback.
//
//   node src/main.js [--port N] [--max-rooms N] [--parent-pipe]
//
// Prints "listening on ws://127.0.0.1:PORT" once it listens. With --parent-pipe it ends when
// its standard input closes, so it never outlives the program that started it.
// Environment: KRV_BRIDGE_TOKEN (required) is the secret every WebSocket upgrade must carry
// as "Authorization: Bearer TOKEN"; KRV_BRIDGE_SOURCE=fake:FILE replaces TikTok by a scripted
// fake (tests); KRV_TIKTOK_SIGN_API_KEY is handed to the platform client as its signing key.
import { lineLogger, redactor } from './log.js';
import { fakeSourceFromFile, packageSource } from './sources.js';

const DEFAULT_MAX_ROOMS = 8;

const token = process.env.KRV_BRIDGE_TOKEN || '';
// Nothing the bridge loads needs the token: it leaves the environment.
delete process.env.KRV_BRIDGE_TOKEN;
const signApiKey = process.env.KRV_TIKTOK_SIGN_API_KEY || undefined;
// Neither secret appears in a line of ours, whatever a failure's text holds.
const redact = redactor([token, signApiKey]);
const log = lineLogger((text) => process.stdout.write(text), redact);

function parseArgs(argv) {
    const options = { port: 0, maxRooms: DEFAULT_MAX_ROOMS, parentPipe: false };
    for (let i = 0; i < argv.length; ++i) {
        const arg = argv[i];
        const number = () => {
            const n = Number(argv[++i]);
            if (!Number.isInteger(n) || n < 0) throw new Error(`${arg} needs a whole number`);
            return n;
        };
        if (arg === '--port') options.port = number();
        else if (arg === '--max-rooms') options.maxRooms = Math.max(1, number());
        else if (arg === '--parent-pipe') options.parentPipe = true;
        else throw new Error(`unknown argument ${arg}`);
    }
    return options;
}

async function main() {
    const major = Number(process.versions.node.split('.')[0]);
    if (major < 20) {
        log(`needs Node.js 20 or later; this is ${process.version}`);
        process.exit(4);
    }
    let options;
    try {
        options = parseArgs(process.argv.slice(2));
    } catch (err) {
        log(err.message);
        process.exit(2);
    }
    if (!token) {
        // Without it any local process could take the rooms.
        log('KRV_BRIDGE_TOKEN is not set: the bridge serves only the program that started it');
        process.exit(2);
    }
    const sourceSetting = process.env.KRV_BRIDGE_SOURCE || '';
    let createConnection;
    let startBridge;
    try {
        // The WebSocket server and the platform client are npm packages: both may be missing.
        ({ startBridge } = await import('./server.js'));
        if (sourceSetting.startsWith('fake:')) {
            createConnection = fakeSourceFromFile(sourceSetting.slice('fake:'.length));
            log('using the scripted fake source');
        } else {
            createConnection = await packageSource({ signApiKey });
        }
    } catch (err) {
        log(`cannot load the event source: ${err.message} (is tools/live-bridge set up with npm ci?)`);
        process.exit(3);
    }
    const bridge = await startBridge({ port: options.port, maxRooms: options.maxRooms, token, createConnection, log, redact });
    process.stdout.write(`listening on ws://127.0.0.1:${bridge.port}\n`);
    let stopping = false;
    const stop = async () => {
        if (stopping) return;
        stopping = true;
        await bridge.close();
        process.exit(0);
    };
    process.on('SIGTERM', stop);
    process.on('SIGINT', stop);
    if (options.parentPipe) {
        process.stdin.on('end', stop);
        process.stdin.on('error', stop);
        process.stdin.resume();
    }
}

main().catch((err) => {
    log(`stopped: ${err?.message ?? err}`);
    process.exit(1);
});
