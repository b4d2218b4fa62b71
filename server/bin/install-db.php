<?php

declare(strict_types=1);

// Gives the job store its table and the sample jobs unless it has them
// already (lib/JobStore.php says where the store is). Run from the command
// line only: no web server serves this folder.

if (PHP_SAPI !== 'cli') {
    http_response_code(404);
    exit;
}

require __DIR__ . '/../lib/JobStore.php';

try {
    JobStore::install();
} catch (Throwable $e) {
    // The message only: a trace could carry the data source name.
    fwrite(STDERR, 'install-db: ' . $e->getMessage() . PHP_EOL);
    exit(1);
}
