// A loopback HTTPS update server for the tests: its own certificate authority (openssl), a
// minisign key made here, and a folder of whole answers served by `openssl s_server -HTTP`.
import { execFileSync, spawn } from "node:child_process";
import { createHash, generateKeyPairSync, randomBytes, sign } from "node:crypto";
import { mkdirSync, writeFileSync } from "node:fs";
import net from "node:net";
import path from "node:path";
import { waitFor } from "./harness.mjs";
import { freePort } from "./program.mjs";

const b64 = (bytes) => Buffer.from(bytes).toString("base64");

// A minisign key: the configured public-key form, and signatures in the manifest's form.
export function makeSigningKey() {
  const { publicKey, privateKey } = generateKeyPairSync("ed25519");
  const raw = Buffer.from(publicKey.export({ format: "jwk" }).x, "base64url");
  const keyId = randomBytes(8);
  const publicText = `untrusted comment: minisign public key\n${b64(Buffer.concat([Buffer.from("Ed"), keyId, raw]))}\n`;
  return {
    publicKey: b64(publicText),
    // Prehashed ("ED"): Ed25519 over the file's BLAKE2b-512.
    signature(file) {
      const hash = createHash("blake2b512").update(file).digest();
      const sig = sign(null, hash, privateKey);
      const comment = "timestamp:1700000000\tfile:orlenta.deb";
      const global = sign(null, Buffer.concat([sig, Buffer.from(comment)]), privateKey);
      return b64(
        `untrusted comment: signature from minisign secret key\n${b64(Buffer.concat([Buffer.from("ED"), keyId, sig]))}\n` +
          `trusted comment: ${comment}\n${b64(global)}\n`,
      );
    },
  };
}

function accepts(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, "127.0.0.1", () => { socket.end(); resolve(true); });
    socket.on("error", () => resolve(false));
  });
}

// Starts the server over `folder/www`; `folder/ca.crt` is the authority to trust.
export async function startUpdateServer(folder) {
  mkdirSync(path.join(folder, "www"), { recursive: true });
  const openssl = (...args) => execFileSync("openssl", args, { cwd: folder, stdio: "ignore" });
  writeFileSync(path.join(folder, "san.ext"), "subjectAltName=DNS:localhost,IP:127.0.0.1\n");
  openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", "ca.key",
    "-out", "ca.crt", "-subj", "/CN=Orlenta Test CA", "-days", "1");
  openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", "server.key",
    "-out", "server.csr", "-subj", "/CN=localhost");
  openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-CAcreateserial", "-out",
    "server.crt", "-days", "1", "-extfile", "san.ext");
  const port = await freePort();
  const server = spawn("openssl", ["s_server", "-quiet", "-accept", String(port), "-cert", path.join(folder, "server.crt"),
    "-key", path.join(folder, "server.key"), "-HTTP"], { cwd: path.join(folder, "www"), stdio: "ignore" });
  await waitFor(() => accepts(port), "the update server");
  return {
    ca: path.join(folder, "ca.crt"),
    url: (name) => `https://localhost:${port}/${name}`,
    // The answer to GET /name: status, headers (with the length) and the bytes.
    put: (name, bytes, type = "application/octet-stream") =>
      writeFileSync(
        path.join(folder, "www", name),
        Buffer.concat([Buffer.from(`HTTP/1.0 200 OK\r\nContent-Type: ${type}\r\nContent-Length: ${bytes.length}\r\n\r\n`), Buffer.from(bytes)]),
      ),
    stop: () => server.kill(),
  };
}
