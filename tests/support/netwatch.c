// A library the tests preload into the game binary (LD_PRELOAD) to see what
// a run asks of the network, without tracing it: every name lookup
// (getaddrinfo) and every connection to an internet address (connect) is
// written as a line to the file that FQ_NETWATCH names,
//     lookup NAME
//     connect ADDRESS PORT
// and whatever would leave the machine is refused on the spot: a lookup of
// anything but a numeric loopback address fails as an unknown name, a
// connection anywhere but to loopback fails as an unreachable network.
// Local sockets (an X server, D-Bus) pass unseen.
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

static void note(const char* line) {
    const char* path = getenv("FQ_NETWATCH");
    if (!path || !*path) return;
    int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // One write a line, so that lines of threads side by side never mix.
    ssize_t ignored = write(fd, line, strlen(line));
    (void)ignored;
    close(fd);
}

static int loopbackName(const char* node) {
    return node && (strcmp(node, "127.0.0.1") == 0 || strcmp(node, "::1") == 0);
}

int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** res) {
    char line[512];
    snprintf(line, sizeof line, "lookup %s\n", node ? node : "(none)");
    note(line);
    if (!loopbackName(node)) return EAI_NONAME;
    int (*real)(const char*, const char*, const struct addrinfo*, struct addrinfo**) = NULL;
    *(void**)(&real) = dlsym(RTLD_NEXT, "getaddrinfo");
    return real ? real(node, service, hints, res) : EAI_FAIL;
}

int connect(int fd, const struct sockaddr* addr, socklen_t len) {
    int (*real)(int, const struct sockaddr*, socklen_t) = NULL;
    *(void**)(&real) = dlsym(RTLD_NEXT, "connect");
    if (addr && (addr->sa_family == AF_INET || addr->sa_family == AF_INET6)) {
        char host[INET6_ADDRSTRLEN] = "?";
        int port = 0, loopback = 0;
        if (addr->sa_family == AF_INET) {
            const struct sockaddr_in* in = (const struct sockaddr_in*)addr;
            inet_ntop(AF_INET, &in->sin_addr, host, sizeof host);
            port = ntohs(in->sin_port);
            loopback = (ntohl(in->sin_addr.s_addr) >> 24) == 127;
        } else {
            const struct sockaddr_in6* in6 = (const struct sockaddr_in6*)addr;
            inet_ntop(AF_INET6, &in6->sin6_addr, host, sizeof host);
            port = ntohs(in6->sin6_port);
            loopback = IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
        }
        char line[128];
        snprintf(line, sizeof line, "connect %s %d\n", host, port);
        note(line);
        if (!loopback) {
            errno = ENETUNREACH;
            return -1;
        }
    }
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(fd, addr, len);
}
