// The bridge's diagnostic lines. Every line passes here: the secrets it was given are replaced
// by "***", and control characters are escaped, so no text a line carries (a room name from
// the URL, an error's message) can start a line of its own in the program's output.

const CONTROL = /[\u0000-\u001f\u007f-\u009f]/g;
const NAMED = { '\n': '\\n', '\r': '\\r', '\t': '\\t' };

export function escapeControls(text) {
    return String(text).replace(CONTROL, (c) => NAMED[c] ?? `\\u${c.charCodeAt(0).toString(16).padStart(4, '0')}`);
}

// Replaces every secret (empty ones are ignored) by "***".
export function redactor(secrets) {
    const known = secrets.filter((s) => typeof s === 'string' && s !== '');
    return (text) => known.reduce((out, secret) => out.split(secret).join('***'), String(text));
}

// log(line) writes "[KRV BRIDGE] {line}\n" through `write`, redacted and escaped.
export function lineLogger(write, redact) {
    return (line) => write(`[KRV BRIDGE] ${escapeControls(redact(line))}\n`);
}
