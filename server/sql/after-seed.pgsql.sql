-- New jobs are numbered after the highest sample job.
SELECT setval(pg_get_serial_sequence('jobsms', 'idjob'), (SELECT coalesce(max(idjob), 0) + 1 FROM jobsms), false);
