#!/usr/bin/env python3
"""Loopback TLS servers for the Windows TLS tests, with certificates made at start.

  tls_servers.py start DIR   makes a CA and server certificates in DIR, starts one server per
                             flavour in the background (for at most ten minutes) and writes
                             DIR/servers.txt ("flavour port" lines) and DIR/ca.pem
  tls_servers.py stop DIR    stops them

Each server reads one request (head and content-length body), appends it to
DIR/<flavour>.requests, and answers "200 OK" with the request's exact bytes as the body, written
as several TLS records.
"""
import datetime, os, signal, socket, ssl, sys, threading, time
from cryptography import x509
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec

LIFETIME_SECONDS = 600
NOW = datetime.datetime.now(datetime.timezone.utc)
DAY = datetime.timedelta(days=1)


def pem(cert):
    return cert.public_bytes(serialization.Encoding.PEM)


def key_pem(key):
    return key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                             serialization.NoEncryption())


def make_ca(name):
    key = ec.generate_private_key(ec.SECP256R1())
    subject = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, name)])
    cert = (x509.CertificateBuilder().subject_name(subject).issuer_name(subject)
            .public_key(key.public_key()).serial_number(x509.random_serial_number())
            .not_valid_before(NOW - DAY).not_valid_after(NOW + 30 * DAY)
            .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
            .add_extension(x509.KeyUsage(False, False, False, False, False, True, True, False,
                                         False), critical=True)
            .add_extension(x509.SubjectKeyIdentifier.from_public_key(key.public_key()),
                           critical=False)
            .sign(key, hashes.SHA256()))
    return key, cert


def issue(ca_key, ca_cert, names, before, after):
    key = ec.generate_private_key(ec.SECP256R1())
    cert = (x509.CertificateBuilder()
            .subject_name(x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, names[0])]))
            .issuer_name(ca_cert.subject).public_key(key.public_key())
            .serial_number(x509.random_serial_number())
            .not_valid_before(before).not_valid_after(after)
            .add_extension(x509.SubjectAlternativeName([x509.DNSName(n) for n in names]),
                           critical=False)
            .add_extension(x509.ExtendedKeyUsage([ExtendedKeyUsageOID.SERVER_AUTH]),
                           critical=False)
            .add_extension(x509.AuthorityKeyIdentifier.from_issuer_public_key(
                ca_key.public_key()), critical=False)
            .sign(ca_key, hashes.SHA256()))
    return key, cert


def write_identity(directory, flavour, key, chain):
    path = os.path.join(directory, flavour + ".pem")
    with open(path, "wb") as f:
        f.write(b"".join(pem(c) for c in chain) + key_pem(key))
    return path


def make_identities(directory):
    ca_key, ca = make_ca("smsotp windows test CA")
    with open(os.path.join(directory, "ca.pem"), "wb") as f:
        f.write(pem(ca))
    stranger_key, stranger = make_ca("stranger CA")
    good = issue(ca_key, ca, ["localhost"], NOW - DAY, NOW + 30 * DAY)
    expired = issue(ca_key, ca, ["localhost"], NOW - 60 * DAY, NOW - 30 * DAY)
    wrong_name = issue(ca_key, ca, ["gateway.example"], NOW - DAY, NOW + 30 * DAY)
    untrusted = issue(stranger_key, stranger, ["localhost"], NOW - DAY, NOW + 30 * DAY)
    tls12 = (ssl.TLSVersion.TLSv1_2, ssl.TLSVersion.TLSv1_2)
    # TLS 1.0 signs with SHA-1, which only the lowest security level lets through.
    tls10 = (ssl.TLSVersion.TLSv1, ssl.TLSVersion.TLSv1, "DEFAULT:@SECLEVEL=0")
    # flavour: (key, chain sent, versions[, cipher list])
    return {
        "good": (good[0], [good[1]], tls12),
        "noclose": (good[0], [good[1]], tls12),
        "dribble": (good[0], [good[1]], tls12),
        "expired": (expired[0], [expired[1]], tls12),
        "wrongname": (wrong_name[0], [wrong_name[1]], tls12),
        "unknownissuer": (untrusted[0], [untrusted[1]], tls12),
        "untrustedroot": (untrusted[0], [untrusted[1], stranger], tls12),
        "tls13only": (good[0], [good[1]], (ssl.TLSVersion.TLSv1_3, ssl.TLSVersion.TLSv1_3)),
        "tls10only": (good[0], [good[1]], tls10),
    }


def request_complete(data):
    end = data.find(b"\r\n\r\n")
    if end < 0:
        return False
    length = 0
    for line in data[:end].split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    return len(data) >= end + 4 + length


def serve_connection(conn, context, flavour, directory):
    incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
    tls = context.wrap_bio(incoming, outgoing, server_side=True)

    def flush():
        data = outgoing.read()
        # "dribble" sends every byte, handshake included, in pieces of five, so that the client
        # meets records and handshake messages split across many reads.
        step = 5 if flavour == "dribble" else len(data) or 1
        for i in range(0, len(data), step):
            conn.sendall(data[i:i + step])
            if flavour == "dribble":
                time.sleep(0.0005)

    def fill():
        chunk = conn.recv(65536)
        if not chunk:
            raise EOFError
        incoming.write(chunk)

    def pump(operation):
        while True:
            try:
                return operation()
            except ssl.SSLWantReadError:
                flush()
                fill()

    try:
        pump(tls.do_handshake)
    finally:
        flush()  # the server's last flight, or the alert that ends a failed handshake
    request = b""
    while not request_complete(request):
        request += pump(lambda: tls.read(65536))
    with open(os.path.join(directory, flavour + ".requests"), "ab") as f:
        f.write(request)
    head = b"HTTP/1.1 200 OK\r\ncontent-length: %d\r\n\r\n" % len(request)
    half = len(request) // 2
    for part in (head, request[:half], request[half:]):
        tls.write(part)
    flush()
    if flavour != "noclose":
        try:
            tls.unwrap()
        except ssl.SSLWantReadError:
            pass
        flush()


def serve(listener, context, flavour, directory):
    while True:
        conn, _ = listener.accept()
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        try:
            serve_connection(conn, context, flavour, directory)
        except (ssl.SSLError, OSError, EOFError):
            pass
        finally:
            conn.close()


def run(directory):
    lines = []
    for flavour, (key, chain, versions) in make_identities(directory).items():
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        if len(versions) > 2:
            context.set_ciphers(versions[2])
        context.load_cert_chain(write_identity(directory, flavour, key, chain))
        context.minimum_version, context.maximum_version = versions[0], versions[1]
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(16)
        lines.append("%s %d\n" % (flavour, listener.getsockname()[1]))
        threading.Thread(target=serve, args=(listener, context, flavour, directory),
                         daemon=True).start()
    with open(os.path.join(directory, "servers.tmp"), "w") as f:
        f.writelines(lines)
    os.replace(os.path.join(directory, "servers.tmp"), os.path.join(directory, "servers.txt"))
    time.sleep(LIFETIME_SECONDS)


def start(directory):
    os.makedirs(directory, exist_ok=True)
    for name in os.listdir(directory):
        os.remove(os.path.join(directory, name))
    pid = os.fork()
    if pid == 0:
        os.setsid()
        null = os.open(os.devnull, os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(null, fd)
        try:
            run(directory)
        finally:
            os._exit(0)
    with open(os.path.join(directory, "pid"), "w") as f:
        f.write(str(pid))
    for _ in range(300):
        if os.path.exists(os.path.join(directory, "servers.txt")):
            return 0
        time.sleep(0.1)
    return 1


def stop(directory):
    try:
        with open(os.path.join(directory, "pid")) as f:
            os.kill(int(f.read()), signal.SIGTERM)
    except (OSError, ValueError):
        pass
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop"):
        sys.exit(__doc__)
    sys.exit(start(sys.argv[2]) if sys.argv[1] == "start" else stop(sys.argv[2]))
